#include "widgets/file_exchange.h"

#include "core/errors.h"
#include "core/file_io.h"

#include <QPointer>
#include <QWidget>

#include <exception>

QCoro::Task<void> exportToChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                     std::function<QByteArray()> bytes, ExportTarget target,
                                     std::function<QString(const QString& path)> successText,
                                     ExchangeReport report)
{
    const QPointer<QWidget> self(parent);
    std::exception_ptr failure;
    try {
        const QByteArray content = bytes();
        const std::optional<QString> path =
            co_await chooser->chooseSaveFile(parent, target.title, target.fileName, target.extension);
        if (!self || !path || path->isEmpty())
            co_return;
        corvane::writeWholeFile(*path, content);
        report(successText(*path), true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        report(QStringLiteral("导出失败: ") + corvane::errorText(failure), false);
}

QCoro::Task<void> importFromChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                       QString extension,
                                       std::function<ExchangeMessage(const QByteArray& bytes)> take,
                                       ExchangeReport report)
{
    const QPointer<QWidget> self(parent);
    std::exception_ptr failure;
    try {
        const std::optional<QString> path = co_await chooser->chooseOpenFile(parent, QString(), extension);
        if (!self || !path || path->isEmpty())
            co_return;
        const ExchangeMessage message = take(corvane::readWholeFile(*path));
        report(message.text, message.success);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        report(QStringLiteral("导入失败: ") + corvane::errorText(failure), false);
}
