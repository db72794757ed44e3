#pragma once

#include "services/copy_freshness.h"
#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

class TodayRecordsPanel;

// The registration tab's load: the lists the form looks up and checks against, read into
// the shared LeaveFormState, then today's records. It knows whether the lists may be older
// than the database, and reads them again for whoever needs them as stored now.
class RegistrationLoader final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationLoader)

public:
    RegistrationLoader(TabServices services, leave_registration::LeaveFormState* state,
                       leave_registration::RegistrationStatus* status, TodayRecordsPanel* todayRecords,
                       QObject* parent = nullptr);

    // The full reload: busy meanwhile, a failure shown in the banner. Never fails.
    QCoro::Task<void> _loadData();
    // Reads the lists again when another desk has committed since they were read.
    QCoro::Task<void> _bringListsUpToDate();
    // Runs `then` once the lists are up to date; a failed check or read leaves them as they
    // were and shows the failure, and `then` runs on the lists at hand.
    QCoro::Task<void> _whenListsCurrent(std::function<void()> then);
    // Stores the include-holidays memory as it stands, without being awaited.
    void saveIncludeHolidaysMemory();

private:
    // Reads the lists (employees, leave types, the remembered holiday choices, members,
    // entitlements); throws what the storage throws.
    QCoro::Task<void> _readLists();

    TabServices _services;
    leave_registration::LeaveFormState* _state;
    leave_registration::RegistrationStatus* _status;
    TodayRecordsPanel* _todayRecords;
    CopyFreshness _lists;
};
