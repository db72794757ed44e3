#include "utils/url_launcher.h"

#include <QDesktopServices>

namespace {

class SystemUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

std::shared_ptr<UrlLauncher>& installed()
{
    static std::shared_ptr<UrlLauncher> launcher;
    return launcher;
}

} // namespace

UrlLauncher& UrlLauncher::current()
{
    static SystemUrlLauncher system;
    if (const auto& launcher = installed())
        return *launcher;
    return system;
}

void UrlLauncher::setCurrent(std::shared_ptr<UrlLauncher> launcher)
{
    installed() = std::move(launcher);
}
