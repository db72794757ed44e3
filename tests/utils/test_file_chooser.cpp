/*
 * Runs the standard file chooser against the real QFileDialog it opens. Each test starts
 * askToSave(), whose coroutine suspends while the dialog is open, then finds the dialog among the
 * top-level widgets and accepts or rejects it. The result arrives in `_answer`, to be read only
 * once `_answered` is true.
 */
#include "gui/gui_test.h"
#include "utils/file_chooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

QFileDialog* openFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Lets the options be a test data column, which needs a known meta-type.
Q_DECLARE_METATYPE(SaveFileOptions)

class TestFileChooser : public QObject {
    Q_OBJECT

    std::optional<QString> _answer;
    // Tells a cancelled dialog from one still open, since `_answer` can be empty in both cases.
    bool _answered = false;

    // The parameters are taken by value: the copies live in the coroutine's frame, while a
    // caller's temporaries end with the statement that starts the task.
    QCoro::Task<void> askToSave(QString extension, SaveFileOptions options)
    {
        _answered = false;
        _answer = co_await FileChooser::standard()->chooseSaveFile(nullptr, QString(), u"建议名称"_s,
                                                                   extension, options);
        _answered = true;
    }

private slots:
    void saveDialogFollowsTheOptions_data()
    {
        QTest::addColumn<SaveFileOptions>("options");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("acceptText");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::addRow("csv: extension added to a bare name")
            << SaveFileOptions{} << u"csv"_s << u"CSV (*.csv)"_s << QString() << u"list"_s << u"list.csv"_s;
        QTest::addRow("workbook: labelled filter, own button, name kept as typed")
            << SaveFileOptions{u"Excel"_s, u"导出"_s, false} << u"xlsx"_s << u"Excel (*.xlsx)"_s << u"导出"_s
            << u"结果"_s << u"结果"_s;
        QTest::addRow("workbook: a typed extension stays")
            << SaveFileOptions{u"Excel"_s, u"导出"_s, false} << u"xlsx"_s << u"Excel (*.xlsx)"_s << u"导出"_s
            << u"结果.xlsx"_s << u"结果.xlsx"_s;
    }
    void saveDialogFollowsTheOptions()
    {
        QFETCH(SaveFileOptions, options);
        QFETCH(QString, extension);
        QFETCH(QString, filter);
        QFETCH(QString, acceptText);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        QCoro::Task<void> task = askToSave(extension, options);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openFileDialog()));
        QCOMPARE(dialog->nameFilters(), QStringList{filter});
        // An empty text marks a row that makes no claim about the button's label.
        if (!acceptText.isEmpty())
            QCOMPARE(dialog->labelText(QFileDialog::Accept), acceptText);
        // Set before the name is selected, so that a bare name such as "list" resolves in the
        // temporary directory.
        dialog->setDirectory(dir.path());
        dialog->selectFile(typed);
        // QFileDialog::accept() is protected; through QDialog the same virtual function can be
        // called.
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept, as its button does
        QTRY_VERIFY(_answered);
        QCOMPARE(_answer, std::optional<QString>(QDir(dir.path()).filePath(chosen)));
    }

    void cancelledSaveDialogAnswersNothing()
    {
        // A value to be overwritten, so that the empty result checked below must come from this
        // dialog.
        _answer = u"unset"_s;
        QCoro::Task<void> task = askToSave(u"xlsx"_s, {u"Excel"_s, u"导出"_s, false});
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openFileDialog()));
        dialog->reject();
        QTRY_VERIFY(_answered);
        QCOMPARE(_answer, std::nullopt);
    }
};

CORVANE_GUI_TEST_MAIN(TestFileChooser)
#include "test_file_chooser.moc"
