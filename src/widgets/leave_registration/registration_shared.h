#pragma once

#include "widgets/tab_services.h"

class QWidget;
class RegistrationLoader;

namespace leave_registration {
class LeaveFormState;
class RegistrationStatus;
} // namespace leave_registration

// What the registration tab's owners share: the services, the form's state and the status
// they follow, the loader of the lists, and the widget their dialogs open over (the tab,
// which owns all of them).
struct RegistrationShared {
    TabServices services;
    leave_registration::LeaveFormState* state = nullptr;
    leave_registration::RegistrationStatus* status = nullptr;
    RegistrationLoader* loader = nullptr;
    QWidget* host = nullptr;
};
