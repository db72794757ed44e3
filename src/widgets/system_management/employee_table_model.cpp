/*
 * Presents its own list of employees as a flat, read-only table. The list is replaced only as a
 * whole, and the cells are turned into text when asked for. The same text function serves the
 * display and the measuring of column widths, so a change to a cell's text also changes the width
 * worked out for it.
 */
#include "widgets/system_management/employee_table_model.h"

#include "widgets/system_management/employee_list_rules.h"

using namespace system_management;

EmployeeTableModel::EmployeeTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The swap must stay between the two reset calls: they tell the view to discard its old indexes
// and read everything again.
void EmployeeTableModel::setEmployees(QList<Employee> employees)
{
    beginResetModel();
    _employees = std::move(employees);
    endResetModel();
}

int EmployeeTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : int(_employees.size());
}

int EmployeeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EmployeeColumnCount;
}

// Static and free of model state, so a reload can measure texts before the model holds them.
// Numbers carry their unit: 5 working years give "5年". The actions column gives an empty text.
QString EmployeeTableModel::cellText(const Employee& e, int column)
{
    switch (column) {
    case IdColumn:
        return e.id;
    case NameColumn:
        return e.name;
    case GenderColumn:
        return e.gender;
    case DepartmentColumn:
        return e.department;
    case PositionColumn:
        return e.position;
    case IdentityColumn:
        return e.identity;
    case PoliticalStatusColumn:
        return e.politicalStatus;
    case JoinDateColumn:
        return e.joinDate.dateText();
    case WorkingYearsColumn:
        return QString::number(e.workingYears) + QStringLiteral("年");
    case InterruptionColumn:
        return QString::number(e.workInterruptionMonths) + QStringLiteral("个月");
    case QuotaColumn:
        return QString::number(e.annualLeaveQuota) + QStringLiteral("天");
    case RemarksColumn:
        return e.remarks;
    default:
        return {};
    }
}

QVariant EmployeeTableModel::data(const QModelIndex& index, int role) const
{
    // The row is checked before at(), which must not be called past the end.
    if (!index.isValid() || index.row() >= _employees.size())
        return {};
    const Employee& employee = _employees.at(index.row());
    if (role == Qt::DisplayRole)
        return cellText(employee, index.column());
    // These two columns are not widened to fit, so the tooltip gives the text that may be cut.
    if (role == Qt::ToolTipRole && (index.column() == DepartmentColumn || index.column() == RemarksColumn))
        return cellText(employee, index.column());
    return {};
}

QVariant EmployeeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // One title for each column, in the order of EmployeeColumn; a new column needs its title at
    // the same position.
    static const char* const headers[] = {"员工ID",   "姓名",     "性别",         "部门", "职位",
                                          "身份",     "政治面貌", "参加工作时间", "工龄", "工龄中断(月)",
                                          "年假额度", "备注",     "操作"};
    return section >= 0 && section < EmployeeColumnCount ? QVariant(QString::fromUtf8(headers[section]))
                                                         : QVariant();
}

Qt::ItemFlags EmployeeTableModel::flags(const QModelIndex& index) const
{
    // Cells are enabled but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
