/*
 * Runs the two workbook exports as coroutines. A flow copies the loaded lists, asks for its
 * options and file, takes the busy guard and gives _writeWorkbook a task that does the service
 * reads and yields a writer, which then fills the book on the pool. The lists are moved from step
 * to step, so later changes in the tab do not reach them. Destroying the tab destroys this object
 * too, even while a flow is suspended, so a QPointer is checked after a wait before members are
 * used again.
 */
#include "widgets/data_query/query_exports.h"

#include "core/background_pool.h"
#include "core/errors.h"
#include "exchange/xlsx_workbook.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"
#include "widgets/data_query/query_workbook_rules.h"
#include "widgets/data_query/yearly_workbook_rules.h"

#include <QCoroFuture>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace {

// Runs `work` on the thread pool and raises its failure here. The work is moved into the
// pool's task and dropped there, so the copies of the lists it holds are freed off the
// user-interface thread too.
QCoro::Task<void> runOffThread(std::function<void()> work)
{
    // The exception is carried out as a return value and rethrown by the awaiting coroutine, where
    // an ordinary catch can handle it. The lambda is mutable so that it can clear its own capture.
    auto guarded = [work = std::move(work)]() mutable -> std::exception_ptr {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Cleared before the return, so the captured data is gone by the time the future reports
        // its result.
        work = nullptr;
        return failure;
    };
    const std::exception_ptr failure =
        co_await QtConcurrent::run(&corvane::backgroundPool(), std::move(guarded));
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

// The tab is the QObject parent, which ties this object's life to it. state is a plain pointer and
// must stay valid for as long as this object lives.
QueryExports::QueryExports(QueryState* state, TabServices services, QWidget* tab)
    : QObject(tab)
    , _state(state)
    , _services(std::move(services))
    , _tab(tab)
{
}

QueryExportLists QueryExports::_loadedLists() const
{
    // Qt lists share their data until one side changes, so these copies are cheap, and a later
    // change in the tab detaches from them.
    return QueryExportLists{_state->data()->employees(), _state->data()->records(),
                            _state->shiftFlexMemberIds()};
}

void QueryExports::exportQueryResults()
{
    // Dropping the returned task does not stop it: a QCoro task starts at the call and runs to its
    // end without its handle.
    _exportQueryResults(); // reports every outcome itself
}

void QueryExports::exportAllEmployees()
{
    _showExportAllDialog(); // reports every outcome itself
}

QCoro::Task<std::optional<QString>> QueryExports::_pickExportDirectory(QString suggestedName)
{
    QPointer<QueryExports> self(this);
    // Held in a local, so nothing during the wait goes through _services, which is destroyed with
    // this object.
    const auto chooser = _services.fileChooser;
    QString failure;
    try {
        SaveFileOptions options;
        options.filterLabel = QStringLiteral("Excel");
        options.acceptText = QStringLiteral("导出");
        options.addExtension = false; // the name exactly as typed
        const std::optional<QString> path = co_await chooser->chooseSaveFile(
            _tab.data(), QString(), suggestedName, QStringLiteral("xlsx"), options);
        // An empty path counts as a cancelled chooser.
        if (path && !path->isEmpty())
            co_return path;
        co_return std::nullopt;
    } catch (const std::exception& error) {
        failure = corvane::errorText(error);
    } catch (...) {
        failure = corvane::errorText(std::current_exception());
    }
    // Without a live self, _state may not be read, so the failure is dropped silently.
    if (self)
        _state->showMessage(QStringLiteral("文件选择失败：") + failure, false);
    co_return std::nullopt;
}

QCoro::Task<void> QueryExports::_exportQueryResults()
{
    QPointer<QueryExports> self(this);
    // Copies taken now: a sort, a search or a reload while the export runs changes nothing
    // of it.
    QueryExportLists lists = _loadedLists();
    QList<LeaveRecord> results = _state->resultRecords();
    data_query::QueryConditions conditions = std::as_const(*_state).conditions();
    // The suggested name uses the time before the chooser opens. _queryWorkbook reads the clock
    // again once a path is chosen, so the two times can differ.
    const std::optional<QString> path =
        co_await _pickExportDirectory(data_query::queryWorkbookFileName(_services.clock.now()));
    if (!self || !path)
        co_return;
    co_await _exportDataToDirectory(*path, std::move(lists), std::move(results), std::move(conditions));
}

QCoro::Task<void> QueryExports::_exportDataToDirectory(QString path, QueryExportLists lists,
                                                       QList<LeaveRecord> results,
                                                       data_query::QueryConditions conditions)
{
    // The guard sits in the coroutine's frame, so the busy state ends however the export ends,
    // failure included.
    const std::unique_ptr<BusyGuard> busy = _state->holdBusy();
    // The _queryWorkbook task already runs up to its first wait while this argument is made. An
    // exception in it is kept in the task and raised where _writeWorkbook awaits it, inside the
    // try.
    co_await _writeWorkbook(path, QStringLiteral("数据导出成功："),
                            _queryWorkbook(std::move(lists), std::move(results), std::move(conditions)));
}

QCoro::Task<QueryExports::WorkbookWriter> QueryExports::_queryWorkbook(QueryExportLists lists,
                                                                       QList<LeaveRecord> results,
                                                                       data_query::QueryConditions conditions)
{
    // The storage outlives the tab, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    data_query::QueryWorkbookInput input;
    // Members are read before the first wait only; after it, the code works with locals and the
    // storage.
    input.now = _services.clock.now();
    input.conditions = std::move(conditions);
    input.results = std::move(results);
    input.employees = std::move(lists.employees);
    input.shiftFlexMemberIds = std::move(lists.shiftFlexMemberIds);
    // The look-up reads input.employees, so that list must be filled first. When no single
    // employee is found, the summary stays unset and its two service reads are skipped.
    if (const auto employee = data_query::queriedEmployee(input.conditions.employeeIdText, input.employees)) {
        data_query::QueryWorkbookSummary summary;
        summary.employee = *employee;
        summary.annual = co_await LeaveCalculationService::calculateEmployeeAnnualLeaveStats(
            storage.database(), employee->id, data_query::summaryYear(input.conditions, input.now));
        summary.leaveStats =
            co_await LeaveCalculationService::calculateEmployeeLeaveStats(storage.database(), employee->id);
        input.summary = std::move(summary);
    }
    // Read here, so the writer needs no storage access on the pool thread.
    input.calendar = co_await LeaveCalculationService::readLeaveCalendar(storage);
    // The writer owns the whole input by value, so it stays usable after this coroutine and the
    // tab are gone.
    co_return [input = std::move(input)](corvane::WorkbookSink& book) {
        data_query::writeQueryWorkbook(input, book);
    };
}

QCoro::Task<void> QueryExports::_writeWorkbook(QString path, QString successPrefix,
                                               QCoro::Task<WorkbookWriter> prepared)
{
    QPointer<QueryExports> self(this);
    std::exception_ptr failure;
    try {
        // Awaited inside the try, so a failed service read is reported in the same way as a failed
        // write.
        WorkbookWriter writer = co_await std::move(prepared);
        if (!self)
            co_return; // the tab is gone: nobody asked for the file any more
        // The lambda touches nothing of the tab. path is copied rather than moved because the
        // success message needs it afterwards.
        auto write = [writer = std::move(writer), path] {
            corvane::XlsxWorkbook book;
            writer(book);
            book.saveAs(path);
        };
        co_await runOffThread(std::move(write));
        // If the tab goes during the write, the file is still completed and only the message is
        // left out.
        if (self)
            _state->showMessage(successPrefix + path, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        _state->showMessage(QStringLiteral("导出失败：") + corvane::errorText(failure), false);
}

QCoro::Task<void> QueryExports::_showExportAllDialog()
{
    QPointer<QueryExports> self(this);
    // Copied before the dialog opens, so the time spent in the two dialogs does not change what is
    // exported.
    QueryExportLists lists = _loadedLists();
    const QList<int> years = _state->availableYears();
    const std::optional<ExportAllChoice> choice =
        co_await ExportAllDialog::ask(_tab.data(), years, _state->lastExportYear(),
                                      _state->exportIncludeDetails(), _services.clock.today().year());
    if (!self || !choice)
        co_return; // cancelled: the remembered choices stay
    // Must come before the export, since _yearlyWorkbook reads the year and the details option
    // back from the state. A file chooser cancelled afterwards leaves the new choice remembered.
    _state->rememberExportChoice(*choice);
    const std::optional<QString> path =
        co_await _pickExportDirectory(data_query::yearlyWorkbookFileName(_services.clock.now()));
    if (!self || !path)
        co_return;
    co_await _exportAllEmployeesDataToFile(*path, std::move(lists));
}

QCoro::Task<void> QueryExports::_exportAllEmployeesDataToFile(QString path, QueryExportLists lists)
{
    const std::unique_ptr<BusyGuard> busy = _state->holdBusy();
    co_await _writeWorkbook(path, QStringLiteral("全部员工数据导出成功："),
                            _yearlyWorkbook(std::move(lists)));
}

QCoro::Task<QueryExports::WorkbookWriter> QueryExports::_yearlyWorkbook(QueryExportLists lists)
{
    StorageService& storage = *_services.storage;
    data_query::YearlyWorkbookInput input;
    // One reading of the clock serves both the input's time and the fallback year. As in
    // _queryWorkbook, the members are read before the wait.
    input.now = _services.clock.now();
    input.year = _state->lastExportYear().value_or(input.now.date().year());
    input.includeDetails = _state->exportIncludeDetails();
    input.employees = std::move(lists.employees);
    input.leaveRecords = std::move(lists.leaveRecords);
    input.shiftFlexMemberIds = std::move(lists.shiftFlexMemberIds);
    input.calendar = co_await LeaveCalculationService::readLeaveCalendar(storage);
    co_return [input = std::move(input)](corvane::WorkbookSink& book) {
        data_query::writeYearlyWorkbook(input, book);
    };
}
