#pragma once

#include "models/employee.h"

#include <QAbstractTableModel>
#include <QList>

// The staff search results as a read-only table of 13 columns (the last holds the row
// buttons, drawn by a delegate).
class EmployeeTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeTableModel)

public:
    explicit EmployeeTableModel(QObject* parent = nullptr);

    void setEmployees(QList<Employee> employees);
    const QList<Employee>& employees() const { return _employees; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QString cellText(const Employee& employee, int column);

private:
    QList<Employee> _employees;
};
