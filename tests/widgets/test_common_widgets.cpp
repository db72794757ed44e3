// The shared screen elements: status box, leave-records table, yes/no dialogs.

#include "gui/gui_test.h"

#include "core/wait.h"
#include "widgets/busy_indicator.h"
#include "widgets/common_widgets.h"
#include "widgets/leave_records_table.h"
#include "widgets/row_actions_delegate.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <optional>

using namespace corvane::test;

namespace {

// Builds the shared widgets the way callers do and checks what a user would see or trigger: status
// colours, cell texts, column widths, row buttons, dialog answers and the painted scroll bar. The
// helpers supply records and times with fixed values, so expected texts can be written out
// literally. The slots keep no common state; widgets are created and destroyed inside the slot
// that uses them. Clicks go to a view's viewport at a point taken from the button delegate, and
// delayed behaviour is forced by delivering timer events by hand.
QStringList texts(std::initializer_list<const char16_t*> items)
{
    QStringList list;
    // No length is passed, so the conversion runs up to the terminating null of the u"" literal.
    for (const char16_t* item : items)
        list.append(QString::fromUtf16(item));
    return list;
}

// Callers vary the id, department and reason; the rest is constant, and the employee id follows
// from the id, so "7" gives "E7". The creation and edit times stay unset, which tableCells relies
// on for its row with no change time.
LeaveRecord record(const QString& id, const QString& department, const QString& reason)
{
    LeaveRecord r;
    r.id = id;
    r.employeeId = QStringLiteral("E") + id;
    r.employeeName = QStringLiteral("张三");
    r.department = department;
    r.leaveType = QStringLiteral("年假");
    r.startDate = corvane::Moment::fromDate(QDate(2024, 3, 5));
    r.startPeriod = QStringLiteral("上午");
    r.endDate = corvane::Moment::fromDate(QDate(2024, 3, 6));
    r.endPeriod = QStringLiteral("全天");
    r.days = 1.5;
    r.reason = reason;
    return r;
}

// Delivers at once the event of every timer the object has running, as if each had run out:
// what the object would do "a moment later" happens now, so that a check that it did not
// move waits for no clock.
void runPendingTimers(QObject* object)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(object->thread());
    // The ids are a list taken before the first delivery, so a handler that stops or starts timers
    // does not disturb the loop. Only timers registered on the object itself are found: a QTimer
    // child registers under its own name and is not run here.
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(object)) {
        QTimerEvent event(timer.timerId);
        // sendEvent calls the handler directly, so its effects are in place when this function
        // returns.
        QCoreApplication::sendEvent(object, &event);
    }
}

// A moment in March 2024. The 30 seconds are there to be dropped by the table: at(5, 17, 45) is
// expected as "2024-03-05 17:45".
corvane::Moment at(int day, int hour, int minute)
{
    return corvane::Moment(QDateTime(QDate(2024, 3, day), QTime(hour, minute, 30)));
}

} // namespace

class TestCommonWidgets final : public QObject {
    Q_OBJECT

private slots:
    void statusBox()
    {
        std::unique_ptr<StatusBox> empty(CommonWidgets::buildMessage(QString(), false));
        // The icon is drawn even when there is no text to go with it.
        QVERIFY(!empty->findChild<QLabel*>(QStringLiteral("statusBoxIcon"))->pixmap().isNull());
        QCOMPARE(empty->text(), QString());
        std::unique_ptr<StatusBox> ok(CommonWidgets::buildMessage(QStringLiteral("查询完成"), true));
        QCOMPARE(ok->text(), QStringLiteral("查询完成"));
        // The second argument of buildMessage picks the colour: true gives the green 0, 180, 42
        // and false the red 245, 63, 63.
        QVERIFY(ok->styleSheet().contains(QStringLiteral("rgba(0, 180, 42, 255)")));
        QVERIFY(empty->styleSheet().contains(QStringLiteral("rgba(245, 63, 63, 255)")));
    }

    void emptyTableShowsNotice()
    {
        std::unique_ptr<LeaveRecordsTable> table(CommonWidgets::buildLeaveRecordsTable({}, {}, {}));
        // isVisible is false for a child of a hidden window, so the table has to be shown before
        // the notice and the view can be told apart.
        table->show();
        QVERIFY(table->findChild<QLabel*>(QStringLiteral("leaveRecordsEmpty"))->isVisible());
        QCOMPARE(table->findChild<QLabel*>(QStringLiteral("leaveRecordsEmpty"))->text(),
                 QStringLiteral("暂无请假记录"));
        QVERIFY(!table->view()->isVisible());
    }

    // The three records cover the three sources of the change time: an edit time beside a creation
    // time, a creation time alone, and neither, which must give an empty cell rather than a
    // made-up date.
    void tableCells()
    {
        LeaveRecord edited = record(QStringLiteral("1"), QStringLiteral("综合管理部与信息技术中心联合办公室"),
                                    QStringLiteral("回老家探亲，顺便处理家中事务"));
        edited.createdAt = at(9, 8, 0);
        edited.editedAt = at(5, 17, 45); // shown though the creation is later
        LeaveRecord created = record(QStringLiteral("2"), QStringLiteral("财务部"), QString());
        created.createdAt = at(4, 9, 5);
        LeaveRecord neither = record(QStringLiteral("3"), QString(), QString());
        std::unique_ptr<LeaveRecordsTable> table(
            CommonWidgets::buildLeaveRecordsTable({edited, created, neither}, {}, {}));
        LeaveRecordsModel* model = table->model();
        // Attached for the rest of the slot, it checks the model's indexes, counts and signals for
        // consistency and reports a breach as a test failure.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QStringList headers;
        for (int c = 0; c < model->columnCount(); ++c)
            headers.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        // The list is in column order, so a column moved in the model fails here before the cell
        // checks below point at the wrong text.
        QCOMPARE(headers, texts({u"员工ID", u"姓名", u"部门", u"请假类型", u"开始时间", u"结束时间", u"天数",
                                 u"说明", u"登记/修改时间", u"操作"}));
        const auto cell = [model](int row, int column) {
            return model->data(model->index(row, column), Qt::DisplayRole).toString();
        };
        // Date and half-day period share one cell, joined by a blank, with slashes in the date;
        // the change time further down uses dashes.
        QCOMPARE(cell(0, LeaveRecordsModel::StartTime), QStringLiteral("2024/03/05 上午"));
        QCOMPARE(cell(0, LeaveRecordsModel::Days), QStringLiteral("1.5"));
        QCOMPARE(cell(0, LeaveRecordsModel::ChangedAt), QStringLiteral("2024-03-05 17:45"));
        QCOMPARE(cell(1, LeaveRecordsModel::ChangedAt), QStringLiteral("2024-03-04 09:05"));
        QCOMPARE(cell(2, LeaveRecordsModel::ChangedAt), QString());
        // Clipped cells: one line cut at 120 (plus the column gap), the whole text as tooltip,
        // as plain text (a tooltip renders markup).
        QCOMPARE(model->data(model->index(0, LeaveRecordsModel::Reason), Qt::ToolTipRole).toString(),
                 Qt::convertFromPlainText(edited.reason, Qt::WhiteSpaceNormal));
        // The 140 is the cut width of 120 plus a gap of 20. The department text in row 0 is long
        // on purpose, and the section must not grow to fit it.
        QCOMPARE(table->view()->horizontalHeader()->sectionSize(LeaveRecordsModel::Department), 140);
        QVERIFY(!table->view()->wordWrap());
        QCOMPARE(table->view()->textElideMode(), Qt::ElideRight);
        // Masking with ItemIsSelectable leaves no flag when the cell cannot be selected.
        QCOMPARE(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable, Qt::ItemFlags());
    }

    void busyButtonKeepsItsCaptionWidthOnly()
    {
        // Made busy before it was ever laid out, then idle again, inside a row that can narrow.
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* button = new BusyButton(QStringLiteral("查询"), 18, Qt::white);
        button->setMinimumWidth(60);
        layout->addWidget(button);
        layout->addStretch();
        // Measured while the caption is still set, because setBusy(true) empties the text and the
        // hint would no longer describe it.
        const int captionWidth = button->sizeHint().width();
        button->setBusy(true);
        // The busy minimum is the larger of the button's own minimum and the caption's width, so
        // the button does not shrink when its text goes.
        QCOMPARE(button->minimumWidth(), std::max(60, captionWidth));
        QVERIFY(button->text().isEmpty());
        button->setBusy(false);
        QCOMPARE(button->minimumWidth(), 60);
        QCOMPARE(button->text(), QStringLiteral("查询"));
        row.resize(300, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        button->setBusy(true);
        button->setBusy(true); // twice: the first minimum is the one given back
        // The stretch in the layout takes the spare width, so the button stays at its minimum.
        // Equality with captionWidth presumes a caption at least 60 wide, as the busy minimum does
        // not go below that.
        QCOMPARE(button->width(), captionWidth);
        button->setBusy(false);
        QCOMPARE(button->minimumWidth(), 60);
        // A minimum left over from the busy state would show here as a row that cannot be made
        // narrower.
        QVERIFY(row.minimumSizeHint().width() < 300);
    }

    void clickingARowButtonLeavesTheTableWhereItWas()
    {
        // A table narrower than its columns, its button column partly in view: the view's
        // own habit of bringing a clicked cell into view, late, must not apply to buttons.
        QStandardItemModel model(3, 3);
        QTableView view;
        view.setModel(&model);
        view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.horizontalHeader()->setStretchLastSection(false);
        // Three sections of 200 make 600 pixels in a view 500 wide, which gives the horizontal bar
        // something to scroll. Stretching the last section is off so that these widths hold.
        for (int column = 0; column < 3; ++column)
            view.horizontalHeader()->resizeSection(column, 200);
        // A view does not take ownership of its delegates; the parent given here is what deletes
        // this one.
        auto* actions = new RowActionsDelegate({{QStringLiteral("编辑"), 0xFF165DFF, icons::Kind::Pencil},
                                                {QStringLiteral("删除"), 0xFFF53F3F, icons::Kind::Delete}},
                                               iconButtonsPlacement, &view);
        view.setItemDelegateForColumn(2, actions);
        QList<int> triggered;
        connect(actions, &RowActionsDelegate::actionTriggered, this,
                [&triggered](int row, int) { triggered.append(row); });
        view.resize(500, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
        const int before = view.horizontalScrollBar()->value();
        const QRect cell = view.visualRect(model.index(1, 2));
        QVERIFY(cell.right() > view.viewport()->width()); // the cell is cut at the right
        // Button 0 must lie in the part of the cell still in view, or the click would land outside
        // the viewport and prove nothing.
        const QPoint point = actions->buttonRect(cell, 0).center();
        QVERIFY(view.viewport()->rect().contains(point));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(triggered, QList<int>{1});
        runPendingTimers(&view);
        QCOMPARE(view.horizontalScrollBar()->value(), before);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        // Beside the buttons the press is the view's: the cell comes into view when the view's
        // timers run, which shows that running them is what brings the late scroll.
        const QPoint beside(actions->buttonRect(cell, 0).left() - 4, point.y()); // before the first
        QVERIFY(view.viewport()->rect().contains(beside));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, beside);
        // Still the single entry from the first click: a press beside the buttons triggers no
        // action.
        QCOMPARE(triggered, QList<int>{1});
        runPendingTimers(&view);
        QVERIFY(view.horizontalScrollBar()->value() > before);
    }

    void actionButtonsCallOnceWithTheRow()
    {
        QList<LeaveRecord> deleted;
        QList<LeaveRecord> editedRecords;
        const QList<LeaveRecord> records = {record(QStringLiteral("7"), QStringLiteral("A"), QString()),
                                            record(QStringLiteral("8"), QStringLiteral("B"), QString())};
        // The first callback is for deleting and the second for editing. Both have the same
        // signature, so swapping them would compile and show up only as a record in the wrong
        // list.
        std::unique_ptr<LeaveRecordsTable> table(CommonWidgets::buildLeaveRecordsTable(
            records, [&](LeaveRecord r) { deleted.append(r); },
            [&](LeaveRecord r) { editedRecords.append(r); }));
        table->resize(1400, 400);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        QTableView* view = table->view();
        // The cell is looked up on each press, and the action's value serves as the index of the
        // button in it.
        const auto press = [view, &table](int row, LeaveRecordsTable::Action action) {
            const QRect cell = view->visualRect(view->model()->index(row, LeaveRecordsModel::Actions));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              table->actions()->buttonRect(cell, action).center());
        };
        press(1, LeaveRecordsTable::DeleteAction);
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().id, QStringLiteral("8"));
        QVERIFY(editedRecords.isEmpty());
        QCOMPARE(table->model()->rowCount(), 2); // the owner rebuilds the list, not the table
        press(0, LeaveRecordsTable::EditAction);
        QCOMPARE(editedRecords.size(), 1);
        QCOMPARE(editedRecords.first().id, QStringLiteral("7"));
        QCOMPARE(deleted.size(), 1);
    }

    void confirmDialogAnswers_data()
    {
        // The action is the object name of the button to click, except "escape", which stands for
        // the key. Escape yields an empty optional, so closing the dialog stays distinct from
        // answering no.
        QTest::addColumn<QString>("action");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addRow("确定") << "yesButton" << std::optional<bool>(true);
        QTest::addRow("取消") << "noButton" << std::optional<bool>(false);
        QTest::addRow("Esc") << "escape" << std::optional<bool>();
    }

    void confirmDialogAnswers()
    {
        QFETCH(QString, action);
        QFETCH(std::optional<bool>, answer);
        QWidget parent;
        parent.show();
        // The slot is held in waitFor until the dialog is answered, so the answer has to come from
        // a timer firing in the event loop meanwhile.
        QTimer answerer;
        answerer.setInterval(10);
        QString text;
        connect(&answerer, &QTimer::timeout, this, [&] {
            QWidget* dialog = visibleWindow(QStringLiteral("yesNoDialog"));
            // The dialog may not be open at the first tick; the timer then simply tries again 10
            // ms later.
            if (!dialog)
                return;
            // Stopped before answering, so a later tick cannot act on the dialog a second time.
            answerer.stop();
            // Copied while the dialog exists; the comparison follows after it has closed.
            text = dialog->findChild<QLabel*>(QStringLiteral("dialogText"))->text();
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                     QStringLiteral("确认提交"));
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("yesButton"))->text(),
                     QStringLiteral("确定"));
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("noButton"))->text(),
                     QStringLiteral("取消"));
            if (action == QStringLiteral("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->findChild<QPushButton*>(action)->click();
        });
        answerer.start();
        QCOMPARE(corvane::test::waitFor(CommonWidgets::showConfirmDialog(&parent)), answer);
        QCOMPARE(text,
                 QStringLiteral(
                     "可补休额度不足，请修改请休假天数。您也可以无视警告继续提交表单。确认提交表单吗？"));
    }

    // A scroll bar at its start: the handle, at the start, is the filled part and darker than
    // the groove after it, whichever way the bar lies.
    void scrollBarHandleIsTheDarkerPart_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addRow("horizontal") << Qt::Horizontal;
        QTest::addRow("vertical") << Qt::Vertical;
    }
    void scrollBarHandleIsTheDarkerPart()
    {
        QFETCH(Qt::Orientation, orientation);
        QScrollBar bar(orientation);
        // With a page step of 100 on a range of 900 the handle is 100 / (900 + 100), a tenth of
        // the groove: about 40 of 400 pixels.
        bar.setRange(0, 900);
        bar.setPageStep(100);
        bar.setValue(0);
        bar.resize(orientation == Qt::Horizontal ? QSize(400, bar.sizeHint().height())
                                                 : QSize(bar.sizeHint().width(), 400));
        const QImage image = bar.grab().toImage();
        const auto along = [&](int offset) {
            return orientation == Qt::Horizontal ? QPoint(offset, image.height() / 2)
                                                 : QPoint(image.width() / 2, offset);
        };
        // Taken from the image, since a grab on a scaled screen has more pixels than the widget
        // has units. At 400 the samples fall at 400 / 40 + 4 = 14, inside the handle, and at 300,
        // well past it.
        const int length = orientation == Qt::Horizontal ? image.width() : image.height();
        const int handle = qGray(image.pixel(along(length / 40 + 4)));
        const int groove = qGray(image.pixel(along(length * 3 / 4)));
        // The handle must be darker by more than 40 of the 256 grey levels, so a barely visible
        // difference fails.
        QVERIFY2(handle + 40 < groove,
                 qPrintable(QStringLiteral("handle %1, groove %2").arg(handle).arg(groove)));
    }
};

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included after it.
CORVANE_GUI_TEST_MAIN(TestCommonWidgets)
#include "test_common_widgets.moc"
