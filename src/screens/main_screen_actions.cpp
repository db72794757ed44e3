// The main screen's app bar actions: help, the update checks and logout.

#include "screens/main_screen.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/errors.h"
#include "screens/guide_utils.h"
#include "screens/help_dialog.h"
#include "screens/page_frame.h"
#include "screens/version_update_prompt.h"
#include "services/auth_service.h"
#include "services/storage_service.h"
#include "services/weekly_version_check.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QPointer>

void MainScreen::_showHelpDialog()
{
    auto* dialog = new HelpDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Messages of the guide opener show on the main screen: the dialog is gone by then.
    connect(dialog, &HelpDialog::userGuideRequested, this,
            [this] { GuideUtils::openUserGuide(this, _services.urlLauncher); });
    connect(dialog, &HelpDialog::versionCheckRequested, this, [this] { _checkNewVersion(); });
    dialog->open();
}

QCoro::Task<void> MainScreen::_checkNewVersion()
{
    // The storage outlives this screen, which may be gone when the prompt ends.
    StorageService& storage = *_services.storage;
    const corvane::Clock clock = _services.clock;
    try {
        co_await promptUpdateIfNew(this, _services, true);
        corvane::recordVersionCheck(storage.preferences(), clock.currentMsecsSinceEpoch());
    } catch (const std::exception& error) {
        // Nobody awaits this check; the time of a check that did not end stays unrecorded.
        corvane::consoleLine(QStringLiteral("检查新版本失败：") + corvane::errorText(error));
    }
}

QCoro::Task<void> MainScreen::_maybeAutoCheckNewVersionWeekly()
{
    StorageService& storage = *_services.storage;
    try {
        const std::optional<qint64> due =
            corvane::dueWeeklyVersionCheck(storage.preferences(), _services.clock.currentMsecsSinceEpoch());
        if (!due)
            co_return;
        co_await promptUpdateIfNew(this, _services, false);
        corvane::recordVersionCheck(storage.preferences(), *due);
    } catch (...) {
        // The automatic check stays silent; the next sign-in tries again.
    }
}

QCoro::Task<void> MainScreen::_handleLogout()
{
    QPointer<MainScreen> self(this);
    const std::optional<bool> answer =
        co_await askYesNo(this, QStringLiteral("确认退出"), QStringLiteral("确定要退出登录吗？"),
                          QStringLiteral("确定"), theme::primary);
    if (answer != true || !PageFrame::isMounted(self))
        co_return;
    try {
        co_await _services.accounts->logout(_services.session);
    } catch (const std::exception& error) {
        // The sign-in state is cleared already: staying here would leave the screen in use
        // with nobody signed in.
        corvane::consoleLine(QStringLiteral("退出登录时清除当前用户失败：") + corvane::errorText(error));
    }
    if (!PageFrame::isMounted(self))
        co_return;
    if (PageFrame* frame = PageFrame::of(self))
        frame->replaceRoute(routes::login);
}
