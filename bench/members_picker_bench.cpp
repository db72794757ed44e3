// Section "members_picker": the shift/flexible-work picker of the data sub-tab over 5,000
// employees, a filter change and select-all as the user makes them, each beside the same
// step done the stock way (a sort/filter proxy over an item model in a table view).

#include "bench.h"
#include "ui_timing.h"
#include "workplace.h"

#include "widgets/system_management/shift_flex_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

namespace {

using corvane::bench::report;
using corvane::bench::timeSteps;
using system_management::ShiftFlexPicker;

void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The peer: the same seven columns in a QStandardItemModel behind a QSortFilterProxyModel
// sorted by id, filtered on the department by a fixed string, ticked item by item.
struct StockPicker {
    QStandardItemModel items;
    QSortFilterProxyModel proxy;
    QTableView view;

    explicit StockPicker(const QList<Employee>& employees)
    {
        items.setColumnCount(7);
        for (const Employee& e : employees) {
            if (e.isResigned)
                continue;
            auto* check = new QStandardItem;
            check->setCheckable(true);
            check->setCheckState(Qt::Unchecked);
            items.appendRow({check, new QStandardItem(e.id), new QStandardItem(e.name),
                             new QStandardItem(e.department), new QStandardItem(e.position),
                             new QStandardItem(e.identity),
                             new QStandardItem(QString::number(e.workingYears))});
        }
        proxy.setSourceModel(&items);
        proxy.setFilterKeyColumn(3);
        proxy.sort(1);
        view.setModel(&proxy);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(36);
        view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.resize(840, 520);
        view.show();
    }
    void tickShown(bool on)
    {
        for (int row = 0; row < proxy.rowCount(); ++row)
            proxy.setData(proxy.index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
};

int run(const QStringList&)
{
    corvane::bench::WorkplaceShape shape;
    shape.employees = 5000;
    shape.leaveRecords = 0;
    const QList<Employee> employees = corvane::bench::generateWorkplace(shape).employees;

    ShiftFlexAddDialog picker(employees, {}, nullptr);
    picker.show();
    QCoreApplication::processEvents();
    auto* department = picker.findChild<QComboBox*>(QStringLiteral("shiftFlexDepartmentCombo"));
    auto* selectAll = picker.findChild<QCheckBox*>(QStringLiteral("shiftFlexSelectAll"));
    const QStringList departments = picker.picker().options(ShiftFlexPicker::Department);
    report(QStringLiteral("active employees offered"), double(picker.picker().displayed().size()),
           QStringLiteral("rows"));
    report(QStringLiteral("departments offered"), double(departments.size() - 1), QStringLiteral("choices"));

    StockPicker stock(employees);
    QCoreApplication::processEvents();

    // A filter change: all employees, then one department, alternately.
    const double ours = timeSteps(
        QStringLiteral("picker filter change (全部 / one department)"),
        [&](int run) { choose(department, run % 2 ? 1 : 0); }, QStringLiteral("< 16 ms"));
    const double peer = timeSteps(QStringLiteral("stock proxy filter change (same rows)"), [&](int run) {
        stock.proxy.setFilterFixedString(run % 2 ? departments.at(1) : QString());
    });
    // The frame budget holds on this machine; the ratio holds on any.
    report(QStringLiteral("picker filter change / stock proxy"), ours / peer, QStringLiteral("x"),
           QStringLiteral("<= 1.5"));

    // Select-all over every active employee, ticked and unticked alternately.
    choose(department, 0);
    stock.proxy.setFilterFixedString(QString());
    QCoreApplication::processEvents();
    const double oursAll = timeSteps(
        QStringLiteral("picker select-all over all employees"), [&](int) { selectAll->click(); },
        QStringLiteral("< 16 ms"));
    const double peerAll = timeSteps(QStringLiteral("stock proxy ticking the same rows"),
                                     [&](int run) { stock.tickShown(run % 2 == 0); });
    report(QStringLiteral("picker select-all / stock proxy"), oursAll / peerAll, QStringLiteral("x"),
           QStringLiteral("<= 1.5"));
    report(QStringLiteral("ids picked at the end"), double(picker.picker().picked().size()),
           QStringLiteral("ids"));

    // With select-all on, a filter change adds what it shows as well.
    if (!selectAll->isChecked())
        selectAll->click();
    timeSteps(
        QStringLiteral("picker filter change with select-all on"),
        [&](int run) { choose(department, run % 2 ? 1 : 2); }, QStringLiteral("< 16 ms"));
    return 0;
}

} // namespace

CORVANE_BENCH("members_picker",
              "shift/flexible-work picker over 5,000 employees: a filter change and select-all beside a "
              "stock proxy model",
              run);
