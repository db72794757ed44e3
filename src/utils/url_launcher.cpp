/*
 * Passes the address to Qt's desktop services and returns their answer; each system() call makes a
 * new launcher.
 */
#include "utils/url_launcher.h"

#include <QDesktopServices>

namespace {

class SystemUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

std::shared_ptr<UrlLauncher> UrlLauncher::system()
{
    return std::make_shared<SystemUrlLauncher>();
}
