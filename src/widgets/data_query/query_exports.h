#pragma once

// The query tab's two workbook exports: the query result ("导出查询结果") and one year of
// every employee ("导出全部员工请休假数据"). Each reads copies of the tab's lists taken when
// its button is pressed, asks for the file, awaits the service reads, then builds and
// writes the workbook in one task off the user-interface thread, so the window paints
// through a long write. Each holds the tab's busy state from the chosen file to its end.

#include "core/clock.h"
#include "exchange/xlsx_workbook.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "widgets/data_query/query_search_rules.h"
#include "widgets/data_query/query_state.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The tab's loaded lists as an export reads them.
struct QueryExportLists {
    QList<Employee> employees;       // id order, resigned ones included
    QList<LeaveRecord> leaveRecords; // newest created first
    QStringList shiftFlexMemberIds;
};

// The two exports of one tab; a child of the tab. They read the tab's lists, results,
// conditions and remembered choices from its query state, hold its busy state and show
// their outcomes in its status box; every call is on the user-interface thread while the
// tab lives.
class QueryExports final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryExports)

public:
    QueryExports(QueryState* state, TabServices services, QWidget* tab);

    // The buttons' actions: they start the flow and return at once; every outcome is
    // shown in the tab's status box.
    void exportQueryResults();
    void exportAllEmployees();

private:
    QCoro::Task<void> _exportQueryResults();
    QCoro::Task<void> _showExportAllDialog();
    // The save chooser with the file name suggested; nothing when cancelled, and nothing
    // after "文件选择失败：" when the chooser fails.
    QCoro::Task<std::optional<QString>> _pickExportDirectory(QString suggestedName);
    QCoro::Task<void> _exportDataToDirectory(QString path, QueryExportLists lists, QList<LeaveRecord> results,
                                             data_query::QueryConditions conditions);
    QCoro::Task<void> _exportAllEmployeesDataToFile(QString path, QueryExportLists lists);

    // Fills a workbook; made from copies, so it runs on any thread.
    using WorkbookWriter = std::function<void(corvane::WorkbookSink&)>;
    // The service reads of each workbook, then its writer.
    QCoro::Task<WorkbookWriter> _queryWorkbook(QueryExportLists lists, QList<LeaveRecord> results,
                                               data_query::QueryConditions conditions);
    QCoro::Task<WorkbookWriter> _yearlyWorkbook(QueryExportLists lists);
    // Awaits the reads, then writes the workbook off the user-interface thread and shows
    // the outcome: the prefix and the path, or "导出失败：" and the reason.
    QCoro::Task<void> _writeWorkbook(QString path, QString successPrefix,
                                     QCoro::Task<WorkbookWriter> prepared);

    // The tab's loaded lists, copied.
    QueryExportLists _loadedLists() const;

    QueryState* _state;
    TabServices _services;
    QPointer<QWidget> _tab;
};
