#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

// How a save chooser presents its one file type and treats a name typed without it.
struct SaveFileOptions {
    QString filterLabel;      // the type group's label; empty: the extension in capitals
    QString acceptText;       // the confirm button's text; empty: the dialog's own
    bool addExtension = true; // false: the name is taken exactly as typed
};

// The file-save and file-open choosers. The default opens a QFileDialog with open() and
// awaits it; tests put in their own that answers with paths in the test's directory.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // The path to write, or nothing when the user cancels. `extension` without the dot
    // ("csv") filters the list and, unless the options say otherwise, is added to a name
    // typed without it.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* parent, QString title,
                                                               QString defaultName, QString extension,
                                                               SaveFileOptions options = {});
    // One existing file to read, or nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget* parent, QString title,
                                                               QString extension);

    static std::shared_ptr<FileChooser> standard();
};
