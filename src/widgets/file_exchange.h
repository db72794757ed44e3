#pragma once

#include "utils/file_chooser.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QWidget;

// What an exchange tells the user: a text, in the success or the failure style.
struct ExchangeMessage {
    QString text;
    bool success = true;
};
using ExchangeReport = std::function<void(const QString& text, bool success)>;

// Where an export asks to save: the chooser's title, the offered name, the extension.
struct ExportTarget {
    QString title;
    QString fileName;
    QString extension = QStringLiteral("csv");
};

// Makes the file's bytes off the user-interface thread (so `bytes` works on its own copies,
// never on a widget), asks the chooser where to save, writes them there off the
// user-interface thread (the file is whole or unchanged) and reports successText(path). A
// failure reports "导出失败: " and its text. Nothing is said when the chooser is cancelled
// or `parent` has closed meanwhile.
QCoro::Task<void> exportToChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                     std::function<QByteArray()> bytes, ExportTarget target,
                                     std::function<QString(const QString& path)> successText,
                                     ExchangeReport report);

// Asks the chooser for one file, reads it off the user-interface thread and hands its bytes
// to `take`, which applies them and says what to report. A file of more than `maxBytes` is
// refused by its size before it is read. A failure (the file too large or unreadable, its
// text invalid, a row refused) reports "导入失败: " and its text. Nothing is said when the
// chooser is cancelled or `parent` has closed meanwhile.
QCoro::Task<void> importFromChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                       QString extension, qint64 maxBytes,
                                       std::function<ExchangeMessage(const QByteArray& bytes)> take,
                                       ExchangeReport report);

// The same for a file whose reading takes long: `parse` runs off the user-interface thread
// on the bytes and gives the step that applies its result on that thread and says what to
// report.
using ApplyParsed = std::function<ExchangeMessage()>;
QCoro::Task<void> importParsedFromChosenFile(QWidget* parent, std::shared_ptr<FileChooser> chooser,
                                             QString extension, qint64 maxBytes,
                                             std::function<ApplyParsed(const QByteArray& bytes)> parse,
                                             ExchangeReport report);
