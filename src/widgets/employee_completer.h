#pragma once

#include "models/employee.h"

#include <QList>
#include <QObject>

class QCompleter;
class QLineEdit;

// The employee suggestions under a text field: one row per employee (so namesakes stay
// apart), matched anywhere in the id or the name without regard to case. The list opens
// while the user types and is guarded (guardSuggestions): the next click goes where it is
// aimed. Picking a row reports its employee and leaves the field to the owner.
class EmployeeCompleter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeCompleter)

public:
    enum Shows { Ids, Names };

    EmployeeCompleter(QLineEdit* field, Shows shows, QObject* parent);

    void setEmployees(const QList<Employee>& employees);
    QCompleter* completer() const { return _completer; }

signals:
    void employeePicked(const Employee& employee);

private:
    class Model;
    Model* _model;
    QCompleter* _completer;
};
