#pragma once

#include "models/employee.h"

#include <QDialog>
#include <QList>

#include <optional>

class QListView;

// "选择员工": one row per employee, the name over "ID: …, 部门: …". A click on a row closes
// it with that employee; "取消", Esc and the window's close button close it without one.
class EmployeeSelectionDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeSelectionDialog)

public:
    explicit EmployeeSelectionDialog(QList<Employee> employees, QWidget* parent = nullptr);

    std::optional<Employee> chosen() const { return _chosen; }

private:
    QList<Employee> _employees;
    std::optional<Employee> _chosen;
    QListView* _list = nullptr;
};
