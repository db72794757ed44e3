/*
 * Supplies the steps that the file actions build on: marking the actions busy, choosing a file,
 * announcing and writing a backup, and reporting a clear that was refused. Results go out through
 * messageRequested instead of being shown here. The object is a child of the host widget and can
 * vanish during a wait, so callers must check for that before using it again.
 */
#include "widgets/system_management/data_action_steps.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/off_ui_thread.h"
#include "services/automatic_backup.h"

#include <QPointer>
#include <QWidget>

DataActionSteps::DataActionSteps(TabServices services, DataActionHost host)
    : QObject(host.widget)
    , _services(std::move(services))
    , _host(host)
{
}

std::function<void(bool)> DataActionSteps::_busyMark()
{
    return [this](bool on) { _isBusy = on; };
}

QCoro::Task<std::optional<QString>> DataActionSteps::_chooseImportFile(QString title, QString extension)
{
    QPointer<DataActionSteps> self(this);
    try {
        co_return co_await _services.fileChooser->chooseOpenFile(_host.widget, title, extension);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导入失败") + corvane::errorText(error), false);
    }
    // A failed chooser ends here as well, so callers cannot tell it from a cancelled one and need
    // not report it again.
    co_return std::nullopt;
}

void DataActionSteps::_showBackupNotice()
{
    if (_host.widget->isVisible())
        _services.showSnack(_host.widget,
                            QStringLiteral("将自动备份到：安装目录\\数据备份\\清空数据自动备份"),
                            SnackStyle::Default);
}

QCoro::Task<QString> DataActionSteps::_writeAutomaticBackup(QString prefix, QString extension,
                                                            corvane::Clock clock,
                                                            std::function<QByteArray()> bytes)
{
    // The time is fixed before the thread switch, so slow encoding does not shift the backup's
    // name.
    const QDateTime now = clock.now().dateTime();
    co_return co_await offUiThread([prefix, extension, bytes = std::move(bytes), now] {
        return automatic_backup::write(prefix, extension, bytes(), now);
    });
}

void DataActionSteps::_refuseClear(const QString& consolePrefix, const QString& error)
{
    corvane::consoleLine(consolePrefix + error);
    emit messageRequested(QStringLiteral("清空失败：自动备份失败，未删除任何数据：") + error, false);
}
