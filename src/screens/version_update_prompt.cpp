/*
 * A coroutine that waits for the version check, then either asks whether to download or, on a
 * manual check, shows the result's message. It can outlive the screen it was started for, so the
 * screen is looked at again after the check.
 */
#include "screens/version_update_prompt.h"

#include "core/errors.h"
#include "screens/page_frame.h"
#include "services/version_update_service.h"
#include "widgets/info_dialog.h"
#include "widgets/snack_bar_host.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QPointer>
#include <QUrl>

QCoro::Task<void> promptUpdateIfNew(QWidget* context, TabServices services, bool manual)
{
    // Becomes null if the widget is destroyed while the coroutine is suspended, where the raw
    // pointer would dangle.
    const QPointer<QWidget> guard(context);
    if (manual)
        showSnackBar(context, QStringLiteral("正在检查新版本..."), SnackStyle::Default, 4000);

    const VersionCheckResult result = co_await VersionUpdateService::checkLatestVersion(services.httpGetter);
    // The screen may have gone while the check ran (logout): nobody is left to answer.
    if (!PageFrame::isMounted(guard))
        co_return;

    // An update that lacks its version or address falls through to the plain message below.
    if (result.hasUpdate && result.latestVersion && result.downloadUrl) {
        const QString text = QStringLiteral("检测到新版本 ") + *result.latestVersion +
                             QStringLiteral("，当前版本 ") + VersionUpdateService::currentVersion() +
                             QStringLiteral("。\n") + QStringLiteral("是否打开浏览器下载新版安装包？");
        const std::optional<bool> answer = co_await askYesNo(guard, QStringLiteral("发现新版本"), text,
                                                             QStringLiteral("下载"), theme::primary);
        // An empty answer also differs from true, so it ends here just as a no does.
        if (answer != true)
            co_return;
        if (!services.urlLauncher->openUrl(QUrl(*result.downloadUrl)))
            throw corvane::Error(QStringLiteral("无法打开浏览器：") + *result.downloadUrl);
        co_return;
    }
    if (manual)
        co_await showInfoDialog(guard, QStringLiteral("检查结果"), result.message);
}
