#pragma once

#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class LeaveFormCard;
class QWidget;
class RegistrationForm;
class RegistrationLoader;
class TodayRecordsPanel;

// The submission of the registration form (its submit button): the checks of the form,
// then the save with the checks of stored records (services/registration_save.h), the
// banner, the cleared form and the reloads after it.
class RegistrationSubmission final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationSubmission)

public:
    // `host` is the widget the confirmation opens over.
    RegistrationSubmission(TabServices services, leave_registration::LeaveFormState* state,
                           leave_registration::RegistrationStatus* status, RegistrationLoader* loader,
                           RegistrationForm* form, TodayRecordsPanel* todayRecords, LeaveFormCard* card,
                           QWidget* host);

    QCoro::Task<void> _submitLeaveApplication();

private:
    QCoro::Task<void> _submitChecked();
    QCoro::Task<void> _finishSaved(QString message);

    TabServices _services;
    leave_registration::LeaveFormState* _state;
    leave_registration::RegistrationStatus* _status;
    RegistrationLoader* _loader;
    RegistrationForm* _form;
    TodayRecordsPanel* _todayRecords;
    QWidget* _host;
};
