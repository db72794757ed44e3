#pragma once

#include "models/employee.h"
#include "widgets/data_query/query_search_rules.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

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

// The query conditions behind the card "查询条件": the state of its fields, the employee
// look-up, the date pickers, the year dialog and the status box. It owns the card, which
// the tab places on its page, and pushes its state into it. What a search, a reset or an
// export does is the tab's: the panel asks through its signals.
class QueryFormPanel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryFormPanel)

public:
    // `dialogParent`: the widget the pickers and dialogs open over (the tab).
    QueryFormPanel(int currentYear, QWidget* dialogParent);

    QueryFormCard* card() const { return _card; }
    const data_query::QueryConditions& conditions() const { return _conditions; }

    // A load's lists: the employees of the look-ups and the years of the year dialog come
    // from `data`.
    void setLoaded(std::shared_ptr<const data_query::QueryData> data, QueryFormOptions options);
    // Every condition back to its default; the status box stays.
    void resetConditions();
    // Busy: the search button shows its indicator, reset and the exports are disabled; the
    // results export needs results besides.
    void setBusy(bool busy, bool hasResults);

    // The status box: shown at once, emptied 3 s later by this message's own timer,
    // whatever the box shows then.
    void showMessage(const QString& text, bool isSuccess);
    QString statusMessage() const { return _statusMessage; }

signals:
    // The search button, Enter in the days or the name field, a picked employee, the year
    // dialog's OK.
    void queryRequested();
    void resetRequested();
    void exportResultsRequested();
    void exportAllEmployeesRequested();
    // The year filter or its years changed by the checkbox or a chip.
    void yearFilterChanged();
    // The status box shows another text (or none).
    void statusChanged();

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

    int _currentYear;
    QWidget* _dialogParent;
    data_query::QueryConditions _conditions;
    std::shared_ptr<const data_query::QueryData> _data;
    QueryFormOptions _options;
    QStringList _genderOptions{QStringLiteral("男"), QStringLiteral("女")};
    bool _busy = false;
    bool _hasResults = false;
    QString _statusMessage;
    bool _statusIsSuccess = false;

    QueryFormCard* _card = nullptr;
};
