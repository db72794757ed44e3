#pragma once

#include "models/employee.h"

#include <QFrame>
#include <QList>

class FormField;
class QCheckBox;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class EmployeeCompleter;

// The registration form's card: its fields, the previews' place and the button row. It holds no
// state of the leave; the tab pushes its state in and connects to the signals the clerk
// fires. Every interactive control has a stable object name.
class LeaveFormCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveFormCard)

public:
    // `previews` (the two preview lines) stands between the reason and the button row.
    explicit LeaveFormCard(QWidget* previews, QWidget* parent = nullptr);

    // The suggestions of the two employee fields: one row per employee, so namesakes stay
    // apart.
    void setEmployees(const QList<Employee>& employees);

    QSize sizeHint() const override;

    QLabel* title = nullptr;
    FormField* employeeId = nullptr;
    FormField* employeeName = nullptr;
    FormField* department = nullptr;
    QComboBox* leaveType = nullptr;
    QLabel* leaveTypeError = nullptr;
    QCheckBox* revocation = nullptr;
    QLineEdit* startDate = nullptr;
    QComboBox* startPeriod = nullptr;
    QLineEdit* endDate = nullptr;
    QComboBox* endPeriod = nullptr;
    FormField* leaveDays = nullptr;
    QCheckBox* includeHolidays = nullptr;
    QPlainTextEdit* reason = nullptr;
    QPushButton* submit = nullptr;
    QPushButton* clear = nullptr;
    QCheckBox* shiftFlex = nullptr;
    QPushButton* overtime = nullptr;
    QPushButton* parental = nullptr;

signals:
    // A click on a date field, or Enter while it has the focus.
    void dateFieldActivated(bool isStart);
    // A suggestion of the id or name field was picked.
    void employeePicked(const Employee& employee);

private:
    EmployeeCompleter* _idSuggestions = nullptr;
    EmployeeCompleter* _nameSuggestions = nullptr;
};
