#pragma once

#include <QCoroTask>

#include <memory>

class QWidget;
class UrlLauncher;

// Opens the user guide shipped with the program, "assets/user_guide.html" under the
// working directory.
class GuideUtils {
public:
    GuideUtils() = delete;

    // Opens the guide with the launcher (the system's default handler). Problems show as red snack bars
    // of the window `context` belongs to, and only while `context` is still shown.
    static QCoro::Task<void> openUserGuide(QWidget* context, std::shared_ptr<UrlLauncher> launcher);
};
