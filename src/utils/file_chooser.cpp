/*
 * Builds a widget-based file dialog for saving or opening, shows it without blocking and turns its
 * end into one path or nothing. Both choosers configure the dialog completely and then hand it to
 * one coroutine, which opens it, waits for its finished signal and schedules its deletion. A proxy
 * between the dialog and its file model rewrites two columns for display.
 */
#include "utils/file_chooser.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>

namespace {

// The file model writes sizes and change times in the system's locale, which is English under
// a C locale; the dialog shows them in the application's (Chinese) one.
class LocalisedFileModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Null while the proxy has no source or a source of another type; every cell then falls
        // through to the base class.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && index.isValid()) {
            const QModelIndex source = mapToSource(index);
            // Column 1 of the file system model is the size. A folder keeps the model's own text,
            // as a byte count would say nothing about its contents.
            if (index.column() == 1 && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            // Column 3 is the time of the last change.
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QFileDialog* newDialog(QWidget* parent, const QString& title)
{
    auto* dialog = new QFileDialog(parent, title);
    // The dialog puts its own file model beneath the proxy; as the dialog's child, the proxy is
    // deleted with it.
    dialog->setProxyModel(new LocalisedFileModel(dialog));
    return dialog;
}

QString filterOf(const QString& label, const QString& extension)
{
    // An empty label with "csv" gives "CSV (*.csv)". Both values go in through one arg call, so a
    // "%2" inside a label is not replaced.
    return QStringLiteral("%1 (*.%2)").arg(label.isEmpty() ? extension.toUpper() : label, extension);
}

QCoro::Task<std::optional<QString>> runDialog(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(static_cast<QDialog*>(dialog), &QDialog::finished);
    // The dialog may have been destroyed during the wait, for example with its parent; that counts
    // as a cancel.
    if (!guard)
        co_return std::nullopt;
    // Read before the deletion is scheduled, while the dialog is certain to exist.
    const QStringList files = guard->selectedFiles();
    guard->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

} // namespace

QCoro::Task<std::optional<QString>> FileChooser::chooseSaveFile(QWidget* parent, QString title,
                                                                QString defaultName, QString extension,
                                                                SaveFileOptions options)
{
    QFileDialog* dialog = newDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filterOf(options.filterLabel, extension));
    if (options.addExtension)
        dialog->setDefaultSuffix(extension);
    if (!options.acceptText.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.acceptText);
    dialog->selectFile(defaultName);
    return runDialog(dialog);
}

QCoro::Task<std::optional<QString>> FileChooser::chooseOpenFile(QWidget* parent, QString title,
                                                                QString extension)
{
    QFileDialog* dialog = newDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(filterOf(QString(), extension));
    return runDialog(dialog);
}

std::shared_ptr<FileChooser> FileChooser::standard()
{
    // Created at the first call and shared by all callers; the class holds no state of its own.
    static const auto chooser = std::make_shared<FileChooser>();
    return chooser;
}
