// How the registration tab's controls are drawn and reached: the open lists of its
// drop-downs, and its page in a narrow window.

#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"

#include "services/storage_service.h"
#include "widgets/leave_records_table.h"
#include "widgets/row_actions_delegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace corvane::test;

namespace {

// Pixels of a rectangle that stand out from the colour most of it has: a text's strokes.
int markedPixels(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    int marked = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int distance = std::abs(qRed(it.key()) - qRed(ground)) +
                             std::abs(qGreen(it.key()) - qGreen(ground)) +
                             std::abs(qBlue(it.key()) - qBlue(ground));
        if (distance > 150)
            marked += it.value();
    }
    return marked;
}

// A rectangle of a widget in the coordinates of the page's viewport.
QRect inPage(const QScrollArea* page, const QWidget* widget, const QRect& rect)
{
    return {widget->mapTo(page->viewport(), rect.topLeft()), rect.size()};
}

} // namespace

class TestRegistrationLayout final : public RegistrationTabTest {
    Q_OBJECT

private slots:
    void init() { openTab(); }
    void cleanup() { closeTab(); }

    void dropDownItemsShowTheirText_data();
    void dropDownItemsShowTheirText();
    void narrowWindowScrollsAcross();
};

void TestRegistrationLayout::dropDownItemsShowTheirText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addRow("leave type") << QStringLiteral("leaveTypeBox");
    QTest::addRow("start period") << QStringLiteral("startPeriodBox");
    QTest::addRow("end period") << QStringLiteral("endPeriodBox");
}

// Choosing with the arrow keys: whichever item is current, each item of the open list,
// that one included, is drawn with its text.
void TestRegistrationLayout::dropDownItemsShowTheirText()
{
    QFETCH(QString, box);
    auto* combo = child<QComboBox>(_tab.get(), box);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const int rows = combo->count();
    QVERIFY(rows >= 3);
    for (int current = 0; current < rows; ++current) {
        list->setCurrentIndex(combo->model()->index(current, 0));
        const QImage shown = list->viewport()->grab().toImage();
        for (int row = 0; row < rows; ++row) {
            const QRect item = list->visualRect(combo->model()->index(row, 0)).adjusted(3, 3, -3, -3);
            if (!item.intersects(list->viewport()->rect()))
                continue; // scrolled out of the list
            QVERIFY2(markedPixels(shown, item.intersected(list->viewport()->rect())) > 20,
                     qPrintable(QStringLiteral("%1 blank while %2 is current")
                                    .arg(combo->itemText(row), combo->itemText(current))));
        }
    }
    combo->hidePopup();
}

// At 1000 pixels the page is wider than the window: it scrolls across, and at its right end
// the edit and delete buttons of today's records come into view. The form follows the
// window's width: its last button is in view before and after scrolling across.
void TestRegistrationLayout::narrowWindowScrollsAcross()
{
    wait(corvane::test::storage().addLeaveRecord(storedLeave(QStringLiteral("E03"), QStringLiteral("李四"),
                                                             QStringLiteral("事假"), QDate(2024, 3, 5),
                                                             QDate(2024, 3, 7), 3)));
    _tab->refreshTodayRecords();
    auto* table = child<LeaveRecordsTable>(_tab.get(), QStringLiteral("todayRecordsTable"));
    QTRY_COMPARE(table->model()->rowCount(), 1);
    _tab->resize(1000, 700);

    QScrollArea* page = _tab->scrollArea();
    QScrollBar* across = page->horizontalScrollBar();
    QTRY_VERIFY(across->isVisible());
    QVERIFY(across->maximum() > 0);
    const QRect seen = page->viewport()->rect();
    QTableView* view = table->view();
    const QRect actions = view->visualRect(table->model()->index(0, LeaveRecordsModel::Actions));
    auto* parental = child<QPushButton>(_tab.get(), QStringLiteral("parentalButton"));
    QVERIFY(!seen.contains(inPage(page, view->viewport(), actions)));
    QTRY_VERIFY(seen.contains(inPage(page, parental, parental->rect())));

    across->setValue(across->maximum());
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    QVERIFY(seen.contains(inPage(page, view->viewport(), actions)));
    for (int button : {LeaveRecordsTable::EditAction, LeaveRecordsTable::DeleteAction})
        QVERIFY(seen.contains(inPage(page, view->viewport(), table->actions()->buttonRect(actions, button))));
    QVERIFY(seen.contains(inPage(page, parental, parental->rect())));
}

CORVANE_GUI_TEST_MAIN(TestRegistrationLayout)
#include "test_registration_layout.moc"
