#pragma once

#include "utils/url_launcher.h"

#include <QList>
#include <QUrl>

namespace corvane::test {

// A launcher that starts nothing: it keeps the addresses and answers as told.
class RecordingLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return succeeds;
    }

    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace corvane::test
