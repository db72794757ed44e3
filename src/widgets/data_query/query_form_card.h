#pragma once

#include "models/employee.h"

#include <QFrame>
#include <QList>
#include <QStringList>

class BusyButton;
class EmployeeCompleter;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class StatusBox;

// The query tab's card "查询条件": the condition fields, the year chips, the row of buttons
// and the status box. It holds no state; the tab pushes its state in and connects to the
// signals the user fires. Every interactive control has a stable object name.
class QueryFormCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryFormCard)

public:
    explicit QueryFormCard(QWidget* parent = nullptr);

    void setEmployees(const QList<Employee>& employees);
    // "全部" followed by the options; the current choice is set by setChoice.
    static void setOptions(QComboBox* box, const QStringList& options);
    // Shows the choice, or "全部" when it is absent or not among the options.
    static void setChoice(QComboBox* box, const std::optional<QString>& choice);
    // The choice of an entry: none for "全部".
    static std::optional<QString> choiceAt(QComboBox* box, int index);
    // One chip per year, in the given order; shown only while the year filter is on.
    void setYearChips(const QList<int>& years, bool shown);
    void setStatus(const QString& message, bool isSuccess);

    QSize sizeHint() const override;

    QLineEdit* employeeId = nullptr;
    QLineEdit* employeeName = nullptr;
    QComboBox* gender = nullptr;
    QComboBox* department = nullptr;
    QComboBox* position = nullptr;
    QComboBox* identity = nullptr;
    QComboBox* politicalStatus = nullptr;
    QComboBox* leaveType = nullptr;
    QLineEdit* startDate = nullptr;
    QLineEdit* endDate = nullptr;
    QCheckBox* strictRange = nullptr;
    QCheckBox* yearFilter = nullptr;
    QPushButton* selectYears = nullptr;
    QLineEdit* daysCondition = nullptr;
    BusyButton* query = nullptr;
    QPushButton* reset = nullptr;
    QPushButton* exportResults = nullptr;
    QPushButton* exportAllEmployees = nullptr;
    StatusBox* status = nullptr;

signals:
    // A click on a date box, or Enter while it has the focus.
    void dateFieldActivated(bool isStart);
    void employeePicked(const Employee& employee);
    void yearChipRemoved(int year);

private:
    EmployeeCompleter* _idSuggestions = nullptr;
    EmployeeCompleter* _nameSuggestions = nullptr;
    QWidget* _yearRow = nullptr;
    QHBoxLayout* _chips = nullptr;
    QList<int> _shownYears;
};
