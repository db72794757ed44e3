/*
 * Runs file exports and imports as coroutines that move the slow work off the user-interface
 * thread and come back to report. An export makes its bytes, asks for a path and writes; an import
 * asks for a path, reads and parses in one background step, then applies the result. After each
 * wait the parent is checked again before anything is reported. Exceptions from any step end in a
 * single failure report at the bottom.
 */
#include "widgets/file_exchange.h"

#include "core/errors.h"
#include "core/file_io.h"
#include "core/off_ui_thread.h"

#include <QPointer>
#include <QWidget>

#include <exception>

QCoro::Task<void> exportToChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                     std::function<QByteArray()> bytes, ExportTarget target,
                                     std::function<QString(const QString& path)> successText,
                                     ExchangeReport report)
{
    // The parent can be destroyed during any co_await, so this is tested after each one; the raw
    // pointer alone would not show it.
    const QPointer<QWidget> self(parent);
    std::exception_ptr failure;
    try {
        // The content is made before the chooser opens, so a failure here is reported without
        // asking for a path.
        const QByteArray content = co_await offUiThread(std::move(bytes));
        if (!self)
            co_return;
        const std::optional<QString> path =
            co_await chooser->chooseSaveFile(parent, target.title, target.fileName, target.extension);
        if (!self || !path || path->isEmpty())
            co_return;
        const QString chosen = *path;
        // Path and content are captured by value, so the background job holds its own copies and
        // shares no local of this coroutine.
        const auto write = [chosen, content] { corvane::writeExportFile(chosen, content); };
        co_await offUiThread(write);
        if (!self)
            co_return;
        report(successText(chosen), true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        report(QStringLiteral("导出失败: ") + corvane::errorText(failure), false);
}

QCoro::Task<void> importParsedFromChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                             QString extension, qint64 maxBytes,
                                             std::function<ApplyParsed(const QByteArray& bytes)> parse,
                                             ExchangeReport report)
{
    const QPointer<QWidget> self(parent);
    std::exception_ptr failure;
    try {
        const std::optional<QString> path = co_await chooser->chooseOpenFile(parent, QString(), extension);
        if (!self || !path || path->isEmpty())
            co_return;
        const QString chosen = *path;
        // Reading and parsing share one job, so an exception from either comes out of the co_await
        // below and reaches the same handler.
        const auto read = [chosen, maxBytes, parse = std::move(parse)] {
            return parse(corvane::readImportFile(chosen, maxBytes));
        };
        const ApplyParsed apply = co_await offUiThread(read);
        if (!self)
            co_return;
        // Parsing has only prepared this step; the caller's state changes here, once the parent is
        // known to exist.
        const ExchangeMessage message = apply();
        report(message.text, message.success);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        report(QStringLiteral("导入失败: ") + corvane::errorText(failure), false);
}

QCoro::Task<void> importFromChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                       QString extension, qint64 maxBytes,
                                       std::function<ExchangeMessage(const QByteArray& bytes)> take,
                                       ExchangeReport report)
{
    // Only the read leaves the user-interface thread; `take` works on the caller's widgets.
    auto parse = [take = std::move(take)](const QByteArray& bytes) -> ApplyParsed {
        // The returned step runs after the read buffer is gone, so it keeps its own bytes.
        return [take, bytes] { return take(bytes); };
    };
    co_await importParsedFromChosenFile(parent, std::move(chooser), std::move(extension), maxBytes,
                                        std::move(parse), std::move(report));
}
