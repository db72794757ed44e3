#pragma once

#include "models/employee.h"
#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "widgets/busy_guard.h"
#include "widgets/data_query/export_all_dialog.h"
#include "widgets/data_query/query_search_rules.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What the query tab's panels and exports share: the loaded lists, the conditions of the
// form, the results, the busy state, the status box and the all-employees export's
// choices. The tab owns it and hands it to each of them; they read it and follow its
// signals instead of calling into each other. Every member is used on the user-interface
// thread.
class QueryState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryState)

public:
    QueryState(int currentYear, QObject* parent = nullptr);

    int currentYear() const { return _currentYear; }

    // ---- the loaded lists ----
    const std::shared_ptr<const data_query::QueryData>& data() const { return _data; }
    const QStringList& shiftFlexMemberIds() const { return _shiftFlexMemberIds; }
    const QList<ParentalLeaveInfo>& parentalLeaveInfos() const { return _parentalLeaveInfos; }
    // A load's lists; the previous data is returned, for its owner to free.
    std::shared_ptr<const data_query::QueryData> setLists(std::shared_ptr<const data_query::QueryData> data,
                                                          QStringList shiftFlexMemberIds,
                                                          QList<ParentalLeaveInfo> parentalLeaveInfos);
    // The years of every loaded record's start and end, ascending; the current year alone
    // when there are none.
    QList<int> availableYears() const;

    // ---- the conditions, as the form's fields hold them ----
    const data_query::QueryConditions& conditions() const { return _conditions; }
    // The form writes its fields' changes here; only the year filter's are announced.
    data_query::QueryConditions& conditions() { return _conditions; }
    void announceYearFilterChanged() { emit yearFilterChanged(); }

    // ---- the results: positions into the loaded records, in table order ----
    const std::vector<int>& results() const { return _results; }
    bool hasResults() const { return !_results.empty(); }
    void setResults(std::vector<int> results);
    // Copies of the loaded records at the results' positions.
    QList<LeaveRecord> resultRecords() const;

    // ---- busy: a load or an export is running ----
    bool isBusy() const { return _busyHolds > 0; }
    // Keeps isBusy true for as long as the guard lives.
    std::unique_ptr<BusyGuard> holdBusy();

    // ---- the status box ----
    // Shown at once, emptied 3 s later by this message's own timer, whatever shows then.
    void showMessage(const QString& text, bool isSuccess);
    const QString& statusMessage() const { return _statusMessage; }
    bool statusIsSuccess() const { return _statusIsSuccess; }

    // ---- the all-employees export's choices, kept while the tab lives ----
    std::optional<int> lastExportYear() const { return _lastExportYear; }
    bool exportIncludeDetails() const { return _exportIncludeDetails; }
    void rememberExportChoice(ExportAllChoice choice);

signals:
    // The results (or their order) changed; a load always ends with one.
    void resultsChanged();
    // The year filter or its years changed by the checkbox or a chip.
    void yearFilterChanged();
    void busyChanged();
    // The status box shows another text (or none).
    void statusChanged();

private:
    int _currentYear;
    std::shared_ptr<const data_query::QueryData> _data;
    QStringList _shiftFlexMemberIds;
    QList<ParentalLeaveInfo> _parentalLeaveInfos;
    data_query::QueryConditions _conditions;
    std::vector<int> _results;
    int _busyHolds = 0;
    QString _statusMessage;
    bool _statusIsSuccess = false;
    std::optional<int> _lastExportYear;
    bool _exportIncludeDetails = true;
};
