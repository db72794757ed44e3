#pragma once

#include <QUrl>

#include <memory>

// Opens addresses with the system's default handler (the browser, the HTML viewer). The
// one place the program hands anything to another program; it reaches the screens with
// their services, and tests hand their own.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Hands the address to its default handler; false when the system has none for it or
    // refuses it.
    virtual bool openUrl(const QUrl& url) = 0;

    // The system's launcher.
    static std::shared_ptr<UrlLauncher> system();
};
