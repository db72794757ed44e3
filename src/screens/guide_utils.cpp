/*
 * Finds the guide page on disk and hands it to the launcher as a local file URL, turning a missing
 * file, a refused launch or an exception into a snack bar.
 */
#include "screens/guide_utils.h"

#include "core/errors.h"
#include "screens/page_frame.h"
#include "utils/url_launcher.h"
#include "widgets/snack_bar_host.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// Drops the message without a trace when the context is no longer mounted.
void report(const QPointer<QWidget>& context, const QString& text)
{
    if (PageFrame::isMounted(context))
        showSnackBar(context, text, SnackStyle::Error, 4000);
}

} // namespace

QCoro::Task<void> GuideUtils::openUserGuide(QWidget* context, std::shared_ptr<UrlLauncher> launcher)
{
    const QPointer<QWidget> guard(context);
    try {
        // Resolved against the working directory, not the program's folder: started in /opt/app,
        // it looks for /opt/app/assets/user_guide.html.
        const QString path = QDir::current().filePath(QStringLiteral("assets/user_guide.html"));
        if (!QFileInfo(path).isFile()) {
            report(guard, QStringLiteral("用户指南文件不存在"));
            co_return;
        }
        if (!launcher->openUrl(QUrl::fromLocalFile(path)))
            report(guard, QStringLiteral("无法打开用户指南文件"));
    } catch (const std::exception& error) {
        report(guard, QStringLiteral("打开使用教程失败：") + corvane::errorText(error));
    }
    co_return;
}
