#pragma once

#include <QUrl>

#include <memory>

// Opens addresses with the system's default handler (the browser, the HTML viewer). The
// one place the program hands anything to another program; tests put in their own.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Hands the address to its default handler; false when the system has none for it or
    // refuses it.
    virtual bool openUrl(const QUrl& url) = 0;

    // The launcher in use: the system's, unless one was set.
    static UrlLauncher& current();
    // Replaces the launcher (tests); null restores the system's.
    static void setCurrent(std::shared_ptr<UrlLauncher> launcher);
};
