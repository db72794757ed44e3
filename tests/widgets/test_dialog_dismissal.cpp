// Which dialogs a tap outside them (and Esc) closes without a value, and which stay until one
// of their own buttons answers.

#include "gui/gui_test.h"

#include "screens/help_dialog.h"
#include "widgets/data_query/export_all_dialog.h"
#include "widgets/data_query/query_years_dialog.h"
#include "widgets/date_time_pickers.h"
#include "widgets/info_dialog.h"
#include "widgets/leave_registration/employee_selection_dialog.h"
#include "widgets/overtime/overtime_entry_dialog.h"
#include "widgets/overtime/overtime_list_dialog.h"
#include "widgets/system_management/account_dialogs.h"
#include "widgets/system_management/option_list_dialog.h"
#include "widgets/system_management/shift_flex_dialog.h"
#include "widgets/system_management/whole_data_dialogs.h"
#include "widgets/system_management/work_day_dialog.h"
#include "widgets/yes_no_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace corvane::test;
using namespace Qt::StringLiterals;

namespace {

// Opens one dialog over the window; a dialog awaited by a flow is left to that flow.
using Opener = std::function<void(QWidget* window)>;

// The factory is called when the test body invokes the opener, not while the table is built, so a
// row can create a new dialog for each window it is given. open() returns at once instead of
// blocking as exec() would, which leaves the test free to send its tap or key.
template <typename Dialog> Opener opens(std::function<Dialog*(QWidget*)> make)
{
    return [make](QWidget* window) { make(window)->open(); };
}

// Calling start runs the coroutine up to its first suspension. The Task handle is dropped when the
// lambda returns, but that does not cancel the flow: QCoro lets a suspended coroutine run to its
// end, so the flow still receives the dialog's answer later.
template <typename Task> Opener runs(std::function<Task(QWidget*)> start)
{
    return [start](QWidget* window) {
        Task task = start(window);
        Q_UNUSED(task)
    };
}

// Two employees who differ only in id, made by copying the first and replacing its id. The name
// alone therefore cannot tell them apart.
QList<Employee> twoNamesakes()
{
    Employee first;
    first.id = u"E01"_s;
    first.name = u"张三"_s;
    Employee second = first;
    second.id = u"E02"_s;
    return {first, second};
}

} // namespace

// Lets QtTest store an Opener in a table column and hand it back through QFETCH.
Q_DECLARE_METATYPE(Opener)

class TestDialogDismissal final : public QObject {
    Q_OBJECT

private slots:
    // A row pairs a way to bring up one dialog with the expected outcome: true when a tap outside
    // and Esc both close it, false when neither may. Rows expected to hold out carry "stays" in
    // their names.
    void tapOutsideAndEscape_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<bool>("closes");

        using Answer = QCoro::Task<std::optional<bool>>;
        QTest::addRow("yes-or-no question") << runs<Answer>([](QWidget* w) {
            return askYesNo(w, u"确认退出"_s, u"确定要退出登录吗？"_s, u"确定"_s, 0xFF1890FF);
        }) << true;
        // The same askYesNo as in the row above, but with Kind::Removal passed. That argument is
        // what turns the expected result from closing to staying.
        QTest::addRow("clear of one kind: stays") << runs<Answer>([](QWidget* w) {
            return askYesNo(w, u"清空请休假记录"_s, u"此操作不可恢复"_s, u"确认删除"_s, 0xFFF53F3F,
                            YesNoDialog::Kind::Removal);
        }) << false;
        QTest::addRow("clear-all confirmation")
            << runs<QCoro::Task<bool>>([](QWidget* w) { return confirmClearAll(w); }) << true;
        QTest::addRow("information") << runs<QCoro::Task<void>>([](QWidget* w) {
            return showInfoDialog(w, u"检查结果"_s, u"当前已是最新版本"_s);
        }) << true;
        QTest::addRow("help") << opens<HelpDialog>([](QWidget* w) { return new HelpDialog(w); }) << true;
        QTest::addRow("add account") << opens<AccountDialog>([](QWidget* w) { return new AccountDialog(w); })
                                     << true;
        QTest::addRow("change password")
            << opens<PasswordDialog>([](QWidget* w) { return new PasswordDialog(u"cx"_s, w); }) << true;
        QTest::addRow("option list") << opens<OptionListDialog>([](QWidget* w) {
            return new OptionListDialog(u"部门"_s, {u"办公室"_s}, TabServices{}, w);
        }) << true;
        QTest::addRow("working days")
            << opens<WorkDayDialog>([](QWidget* w) { return new WorkDayDialog({}, TabServices{}, w); })
            << true;
        QTest::addRow("shift and flexible-work members")
            << opens<ShiftFlexDialog>([](QWidget* w) { return new ShiftFlexDialog(twoNamesakes(), {}, w); })
            << true;
        QTest::addRow("shift and flexible-work picker") << opens<ShiftFlexAddDialog>([](QWidget* w) {
            return new ShiftFlexAddDialog(twoNamesakes(), {}, w);
        }) << true;
        QTest::addRow("duplicate ids of an import: stays")
            << opens<DuplicatesDialog>([](QWidget* w) { return new DuplicatesDialog(u"E01"_s, w); }) << false;
        QTest::addRow("namesakes of the registration form") << opens<EmployeeSelectionDialog>([](QWidget* w) {
            return new EmployeeSelectionDialog(twoNamesakes(), w);
        }) << true;
        QTest::addRow("query years") << opens<QueryYearsDialog>([](QWidget* w) {
            return new QueryYearsDialog({2024}, {2024}, w);
        }) << true;
        QTest::addRow("all employees' workbook") << opens<ExportAllDialog>([](QWidget* w) {
            return new ExportAllDialog({2024}, std::nullopt, false, 2024, w);
        }) << true;
        // The first date given, 2024-03-04, lies within the two bounds of 2020-01-01 and
        // 2030-01-01, so the picker starts from a day inside its range.
        QTest::addRow("date picker") << runs<QCoro::Task<std::optional<QDate>>>([](QWidget* w) {
            return pickDate(w, QDate(2024, 3, 4), QDate(2020, 1, 1), QDate(2030, 1, 1));
        }) << true;
        QTest::addRow("overtime list: stays") << opens<OvertimeListDialog>([](QWidget* w) {
            return new OvertimeListDialog({}, {}, TabServices{}, w);
        }) << false;
        QTest::addRow("overtime entry: stays") << opens<OvertimeEntryDialog>([](QWidget* w) {
            return new OvertimeEntryDialog({}, std::nullopt, corvane::Clock(), w);
        }) << false;
    }

    void tapOutsideAndEscape()
    {
        QFETCH(Opener, open);
        QFETCH(bool, closes);

        // A dialog that closes is used up by the first gesture, so tap and Esc each get their own
        // window and their own dialog.
        for (const bool byTap : {true, false}) {
            QWidget window;
            window.resize(1000, 700);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            open(&window);
            QPointer<QDialog> dialog;
            // An opener returns nothing, so the dialog is looked up as the active modal widget.
            // The lookup is retried because a flow need not have shown its dialog by the time the
            // opener returns. The QPointer turns null if closing deletes the dialog.
            QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QWindow* handle = dialog->windowHandle();
            if (byTap) {
                // Beside the dialog, over the window behind it: while the pointer is outside,
                // the dialog holds it and is told of the press.
                const QPoint beside(-dialog->frameGeometry().width() / 4 - 40, dialog->height() / 2);
                // The point is in the dialog's own coordinates, so a negative x lies left of it.
                // For a frame 400 wide, x is -400 / 4 - 40 = -140, at half the dialog's height.
                QTest::mouseClick(handle, Qt::LeftButton, {}, beside);
            } else {
                QTest::keyClick(handle, Qt::Key_Escape);
            }
            if (closes) {
                // Deleted and merely hidden both count as closed. The result can be read only
                // while the object still exists, hence the second check for null.
                QTRY_VERIFY(!dialog || !dialog->isVisible());
                if (dialog)
                    QCOMPARE(dialog->result(), int(QDialog::Rejected));
            } else {
                // Staying open gives no event to wait for. Pending work is run first, so that a
                // close that was only queued would show up in the check below.
                runQueuedFrames();
                QVERIFY2(dialog && dialog->isVisible(), byTap ? "a tap outside closed it" : "Esc closed it");
                dialog->done(QDialog::Rejected); // let its flow end
            }
            // Lets deferred deletions and resumed flows run while the parent window still exists;
            // it is destroyed at the end of this pass.
            runQueuedFrames();
        }
    }
};

CORVANE_GUI_TEST_MAIN(TestDialogDismissal)
#include "test_dialog_dismissal.moc"
