/*
 * Holds the holiday list and the form in memory between load() and save(). Adding, removing and
 * importing change only `_records` and announce it with changed(); the list is stored when save()
 * writes it and recounts the year. load() also writes, but only when it had to fill in ids or
 * types. load(), save() and the import handler watch the editor through a QPointer, because it may
 * be destroyed while they wait.
 */
#include "widgets/system_management/holiday_calendar_editor.h"

#include "core/errors.h"
#include "exchange/calendar_csv.h"
#include "services/storage_service.h"
#include "services/year_recount.h"
#include "widgets/file_exchange.h"
#include "widgets/system_management/holiday_rules.h"
#include "widgets/system_management/list_dialog_parts.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace system_management;

HolidayCalendarEditor::HolidayCalendarEditor(TabServices services, QWidget* host)
    : QObject(host)
    , _services(std::move(services))
{
    // Set once here, so a year the user picks later is still there when the dialog is opened
    // again.
    _form.filterYear = _services.clock.today().year();
}

void HolidayCalendarEditor::reload()
{
    // The coroutine starts at once and runs on by itself after its first wait; dropping the task
    // does not cancel it.
    QCoro::Task<void> run = load();
    Q_UNUSED(run);
}

QCoro::Task<void> HolidayCalendarEditor::load()
{
    // The stores outlive this widget, which may be gone after any wait below; so does the clock.
    StorageService& storage = *_services.storage;
    const corvane::Clock clock = _services.clock;
    QPointer<HolidayCalendarEditor> self(this);
    try {
        corvane::Json records = co_await storage.getHolidayRecords();
        // Stored only when the repair changed something. If this write throws, `_records` keeps
        // its former content and the failure is reported below.
        if (repairHolidayRecords(records, clock.currentMsecsSinceEpoch()))
            co_await storage.saveHolidayRecords(records);
        // `self` is tested after the waits and before the first use of a member.
        if (!self)
            co_return;
        _records = std::move(records);
        emit changed();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("加载放假调休记录失败") + corvane::errorText(error), false);
    }
}

void HolidayCalendarEditor::addRecord()
{
    _form.errorText.reset();
    // With both dates empty only the old error line goes away; the dialog shows its own complaint
    // under the two fields.
    if (_form.startDate.isEmpty() && _form.endDate.isEmpty()) {
        emit changed();
        return;
    }
    try {
        HolidayAddition addition = holidayAddition(_form.startDate, _form.endDate, _form.type,
                                                   _services.clock.currentMsecsSinceEpoch());
        // A refusal leaves the dates in the form, so the user can correct them; they are cleared
        // only after a successful addition.
        if (!addition.entry) {
            _form.errorText = addition.refusal;
            emit changed();
            _scheduleErrorClear();
            return;
        }
        _records.push_back(std::move(*addition.entry));
        _form.startDate.clear();
        _form.endDate.clear();
        _form.type = QStringLiteral("工作日");
        emit changed();
        emit messageRequested(QStringLiteral("已添加到列表，点击“保存”后才会写入数据并刷新统计"), true);
    } catch (const std::exception& error) {
        emit messageRequested(QStringLiteral("添加失败") + corvane::errorText(error), false);
    }
}

void HolidayCalendarEditor::removeRecord(int position)
{
    // The position counts in the whole list, not among the rows the year filter leaves visible.
    removeHolidayRecord(_records, position);
    emit changed();
    emit messageRequested(QStringLiteral("已从列表移除，点击“保存”后才会写入数据并刷新统计"), true);
}

void HolidayCalendarEditor::_scheduleErrorClear()
{
    // Each refusal has its own timer; the earliest one clears the line.
    QTimer::singleShot(5000, this, [this] {
        // With the editor as its context object, the timer does nothing once the editor has gone.
        _form.errorText.reset();
        emit changed();
    });
}

QCoro::Task<void> HolidayCalendarEditor::save()
{
    QPointer<HolidayCalendarEditor> self(this);
    year_recount::Outcome outcome;
    try {
        // Two kinds of failure come back: an exception means the save failed, while a failed
        // recount arrives as `outcome.failure` and gets its own message.
        outcome = co_await year_recount::saveHolidaysAndRecount(*_services.storage, _records,
                                                                _services.clock.today().year());
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("保存失败") + corvane::errorText(error), false);
        co_return;
    }
    // reportRecount() sends the failure message itself, so exactly one message follows a save that
    // did not throw.
    if (self && reportRecount(outcome))
        emit messageRequested(QStringLiteral("放假调休设置保存成功，已刷新当年请休假天数"), true);
}

bool HolidayCalendarEditor::reportRecount(const year_recount::Outcome& outcome)
{
    if (!outcome.failure)
        return true;
    emit messageRequested(QStringLiteral("重新计算当年请休假记录失败") + *outcome.failure, false);
    return false;
}

QCoro::Task<void> HolidayCalendarEditor::exportRecords(QWidget* over)
{
    // The list as it is now, copied here: the file is written on a pool thread while the
    // dialog can still change the list.
    const auto bytes = [records = _records] { return holidayCsv(records); };
    const ExportTarget target{QStringLiteral("选择保存位置"),
                              holidayCsvFileName(_services.clock.now().dateTime())};
    const auto successText = [](const QString& path) -> QString {
        return QStringLiteral("放假调休记录已导出到: ") + path;
    };
    co_await exportToChosenFile(over, _services.fileChooser, bytes, target, successText,
                                list_dialog::snackReport(over, _services));
}

QCoro::Task<void> HolidayCalendarEditor::importRecords(QWidget* over)
{
    // Runs after the file has been chosen and read. A refusal returns before `_records` is
    // touched, so a bad file leaves the list as it was.
    const auto take = [self = QPointer<HolidayCalendarEditor>(this)](const QByteArray& bytes) {
        if (!self)
            return ExchangeMessage{}; // nothing to say: the sub-tab has gone
        // The clock read once: a local-time read per line costs more than the whole file.
        const qint64 now = self->_services.clock.currentMsecsSinceEpoch();
        auto outcome = readHolidayCsv(bytes, [now] { return now; });
        if (outcome.refusal)
            return ExchangeMessage{QStringLiteral("导入失败: ") + *outcome.refusal, false};
        // Counted before the move below empties the entries.
        const size_t count = outcome.entries.size();
        // The import replaces the whole list instead of adding to it, and like the other edits it
        // waits for save() to be stored.
        self->_records = std::move(outcome.entries);
        emit self->changed();
        return ExchangeMessage{
            QStringLiteral("成功导入") + QString::number(count) + QStringLiteral("条放假调休记录"), true};
    };
    co_await importFromChosenFile(over, _services.fileChooser, QStringLiteral("csv"),
                                  corvane::maxCsvImportBytes(), take,
                                  list_dialog::snackReport(over, _services));
}
