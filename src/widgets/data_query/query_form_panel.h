#pragma once

#include "core/clock.h"
#include "models/employee.h"
#include "widgets/data_query/query_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QueryFormCard;
class QWidget;

// The choices of the form's drop-downs other than the gender, as one load read them.
struct QueryFormOptions {
    QStringList leaveTypes;
    QStringList departments;
    QStringList positions;
    QStringList identities;
    QStringList politicalStatuses;
};

// The query conditions behind the card "查询条件": the employee look-up, the date pickers,
// the year dialog and the status box. It owns the card, which the tab places on its page,
// writes its fields into the query state's conditions and pushes that state (conditions,
// busy, results, status) into the card. What a search, a reset or an export does is the
// tab's: the panel asks through its signals.
class QueryFormPanel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryFormPanel)

public:
    // `dialogParent`: the widget the pickers and dialogs open over (the tab). Busy: the
    // search button shows its indicator, reset and the exports are disabled; the results
    // export needs results besides. `clock` gives the day the date pickers open on.
    QueryFormPanel(QueryState* state, corvane::Clock clock, QWidget* dialogParent);

    QueryFormCard* card() const { return _card; }

    // A load's lists, the state's data already the new one: the employees of the look-ups
    // and the years of the year dialog come from it.
    void setLoaded(QueryFormOptions options);
    // Every condition back to its default; the status box stays.
    void resetConditions();

signals:
    // The search button, Enter in the days or the name field, a picked employee, the year
    // dialog's OK.
    void queryRequested();
    void resetRequested();
    void exportResultsRequested();
    void exportAllEmployeesRequested();

private:
    void _connect();
    // Pushes the state into the card; the fields' own signals stay blocked meanwhile.
    void _applyState();
    void _onEmployeeNameChanged(const QString& text);
    void _onEmployeeNameEntered();
    void _takeEmployee(const Employee& employee);
    QCoro::Task<void> _showEmployeeSelectionDialog(QList<Employee> employees);
    QCoro::Task<void> _selectDate(bool isStart);
    QCoro::Task<void> _showYearSelectionDialog();
    void _removeYear(int year);

    QueryState* _state;
    corvane::Clock _clock;
    QWidget* _dialogParent;
    QueryFormOptions _options;
    QStringList _genderOptions{QStringLiteral("男"), QStringLiteral("女")};

    QueryFormCard* _card = nullptr;
};
