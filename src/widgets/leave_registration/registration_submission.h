#pragma once

#include "widgets/leave_registration/registration_shared.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class LeaveFormCard;
class RegistrationForm;
class TodayRecordsPanel;

// The submission of the registration form (its submit button): the checks of the form,
// then the save with the checks of stored records (services/registration_save.h), the
// banner, the cleared form and the reloads after it.
class RegistrationSubmission final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationSubmission)

public:
    RegistrationSubmission(RegistrationShared shared, RegistrationForm* form, TodayRecordsPanel* todayRecords,
                           LeaveFormCard* card);

    QCoro::Task<void> _submitLeaveApplication();

private:
    QCoro::Task<void> _submitChecked();
    QCoro::Task<void> _finishSaved(QString message);

    RegistrationShared _shared;
    RegistrationForm* _form;
    TodayRecordsPanel* _todayRecords;
};
