#pragma once

#include "models/employee.h"
#include "widgets/leave_registration/registration_shared.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

class LeaveFormCard;
class RegistrationForm;
class RegistrationPreviews;

// The employee lookup of the registration form: by a typed id, by a typed name, from a
// suggestion and from "选择员工". A found employee's texts go into the shared state; the
// form's count and the previews follow.
class EmployeeLookup final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeLookup)

public:
    EmployeeLookup(RegistrationShared shared, RegistrationForm* form, RegistrationPreviews* previews,
                   LeaveFormCard* card);

    // The lookup of an id: the name and department of the employee it finds, the member
    // test, the count and the previews.
    void _onEmployeeIdChanged(const QString& text);

private:
    void _onEmployeeIdTyped(const QString& text);
    void _onEmployeeNameTyped(const QString& text);
    void _onEmployeePicked(const Employee& employee);
    // Starts a look-up of the typed text after the frame, once the lists are current; it
    // runs only if no later look-up has started meanwhile.
    void _lookUpWhenCurrent(const QString& text, void (EmployeeLookup::*lookUp)(const QString&));
    // Whether no look-up has started since the one of this generation.
    bool _isCurrent(quint64 generation) const;
    void _onEmployeeNameChanged(const QString& text);
    QCoro::Task<void> _showEmployeeSelectionDialog(QList<Employee> employees);
    // Takes the employee's texts into the fields and, after the frame, looks the id up.
    void _takeEmployee(const Employee& employee, bool fillName);
    // Re-reads the stored member list after a lookup (compared as stored).
    QCoro::Task<void> _refreshMembersAfterLookup(QString id, bool found);

    RegistrationShared _shared;
    RegistrationForm* _form;
    RegistrationPreviews* _previews;
    // Counts the look-ups started by typing or picking; only the newest fills the form.
    quint64 _lookupGeneration = 0;
};
