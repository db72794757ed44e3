/*
 * Fills the shared form state with the lists the registration form checks against, then has
 * today's records loaded. The reads run one after another into a local set, which reaches the
 * state in one step together with a change stamp taken before the first read. The full reload
 * reads in any case, while the on-demand path first asks whether that stamp is out of date. Since
 * the loader may be destroyed during an await, a QPointer is tested before members are touched
 * again.
 */
#include "widgets/leave_registration/registration_loader.h"

#include "core/errors.h"
#include "models/parental_leave_info.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/busy_guard.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration/today_records_panel.h"

#include <QPointer>

using namespace leave_registration;

RegistrationLoader::RegistrationLoader(TabServices services, LeaveFormState* state,
                                       RegistrationStatus* status, TodayRecordsPanel* todayRecords,
                                       QObject* parent)
    : QObject(parent)
    , _services(std::move(services))
    , _state(state)
    , _status(status)
    , _todayRecords(todayRecords)
    , _lists(_services.database)
{
}

QCoro::Task<void> RegistrationLoader::_loadData()
{
    QPointer<RegistrationLoader> self(this);
    const BusyGuard busy(this, [this](bool on) { _status->setBusy(on); });
    try {
        co_await _readLists();
        if (!self)
            co_return;
        co_await _todayRecords->_loadTodayRecords();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        _status->_showMessage(kLoadFailedPrefix + corvane::errorText(error), false);
    }
}

QCoro::Task<void> RegistrationLoader::_readLists()
{
    QPointer<RegistrationLoader> self(this);
    // Taken before the first read, so a commit that lands between the reads counts as newer than
    // these lists and is not missed by the next check.
    const corvane::ChangeStamp stamp = co_await _lists.stampBeforeRead();
    if (!self)
        co_return;
    LoadedLists lists;
    lists.employees = co_await _services.database->getEmployees();
    if (!self)
        co_return;
    lists.leaveTypes = co_await _services.storage->getOptionList(OptionListKind::LeaveTypes);
    if (!self)
        co_return;
    lists.includeHolidaysMemory = co_await _services.storage->getIncludeHolidaysMemory();
    if (!self)
        co_return;
    std::optional<QStringList> members = co_await _services.storage->getShiftFlexMembers();
    if (!self)
        co_return;
    lists.shiftFlexMemberIds = std::move(members).value_or(QStringList{});
    corvane::Json infos = co_await _services.storage->getParentalLeaveInfos();
    if (!self)
        co_return;
    lists.parentalLeaveInfos = ParentalLeaveInfo::listFromJson(infos);

    _state->takeLoad(std::move(lists));
    // Reached only when no read threw, so after a failure the state keeps its former lists and
    // their former stamp.
    _lists.readAt(stamp);
}

QCoro::Task<void> RegistrationLoader::_bringListsUpToDate()
{
    QPointer<RegistrationLoader> self(this);
    const bool stale = co_await _lists.isStale();
    if (self && stale)
        co_await _readLists();
}

QCoro::Task<void> RegistrationLoader::_whenListsCurrent(std::function<void()> then)
{
    QPointer<RegistrationLoader> self(this);
    try {
        co_await _bringListsUpToDate();
    } catch (const std::exception& error) {
        if (self)
            _status->_showMessage(kLoadFailedPrefix + corvane::errorText(error), false);
    }
    // Stands outside the try, so an exception from the callback is not reported as a failed load.
    if (self)
        then();
}

void RegistrationLoader::saveIncludeHolidaysMemory()
{
    // Runs on without being awaited; the save never fails and prints its own failures.
    QCoro::Task<void> save =
        _services.storage->saveIncludeHolidaysMemory(_state->lists().includeHolidaysMemory());
    Q_UNUSED(save);
}
