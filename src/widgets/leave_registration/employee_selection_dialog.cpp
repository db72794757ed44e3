/*
 * Lets the user pick one employee from a list with a single click. The constructor fills a model
 * with one item per employee; a click stores the employee of that row and accepts the dialog, and
 * the caller reads chosen() after it has closed. Closing it in another way leaves that value
 * empty.
 */
#include "widgets/leave_registration/employee_selection_dialog.h"

#include "services/employee_search.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

EmployeeSelectionDialog::EmployeeSelectionDialog(QList<Employee> employees, QWidget* parent)
    : QDialog(parent)
    , _employees(std::move(employees))
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("employeeSelectionDialog"));
    setWindowTitle(leave_registration::kSelectEmployeeTitle);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(leave_registration::kSelectEmployeeTitle));

    auto* model = new QStandardItemModel(this);
    // Items are appended in list order and never sorted, so a row number is also the index into
    // the employees. Sorting or filtering the view would break the click handler.
    for (const Employee& employee : _employees) {
        auto* item =
            new QStandardItem(employee.name + QLatin1Char('\n') + employee_search::choiceDetail(employee));
        item->setEditable(false);
        model->appendRow(item);
    }
    _list = new QListView;
    _list->setObjectName(QStringLiteral("employeeSelectionList"));
    _list->setModel(model);
    _list->setSpacing(4);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(_list);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.row() < 0 || index.row() >= _employees.size())
            return;
        // Stored before accept(), so that the choice is there for whoever reacts to the closing.
        _chosen = _employees.at(index.row());
        accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = buildTextButton(QStringLiteral("取消"), QStringLiteral("employeeSelectionCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}
