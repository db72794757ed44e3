#pragma once

#include "models/leave_record.h"
#include "widgets/tab_page.h"
#include "widgets/tab_services.h"

class EmployeeLookup;
class LeaveFormCard;
class QLabel;
class QStackedWidget;
class RegistrationForm;
class RegistrationLoader;
class RegistrationPreviews;
class RegistrationSubmission;
class TodayRecordsPanel;

namespace leave_registration {
class LeaveFormState;
class RegistrationStatus;
} // namespace leave_registration

// The leave-registration tab: a page over a few owners that share one LeaveFormState (what
// the clerk chose and typed, the loaded lists, edit mode) and one RegistrationStatus (busy
// and the banner) and follow their signals: the loader of the lists (RegistrationLoader),
// the form over its card (RegistrationForm), the employee lookup (EmployeeLookup), the
// live previews (RegistrationPreviews), the submission (RegistrationSubmission) and today's
// records (TodayRecordsPanel). The tab itself shows the banner and the progress page and
// passes the main screen's requests on.
class LeaveRegistrationTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveRegistrationTab)

public:
    // `services.session`: who is signed in, the editor of what the tab saves.
    explicit LeaveRegistrationTab(TabServices services, QWidget* parent = nullptr);
    ~LeaveRegistrationTab() override;

    // A record is loaded into the form for editing.
    bool isEditMode() const;
    bool isBusy() const;

    void refreshTodayRecords();
    void editLeaveRecord(const LeaveRecord& record);
    // The full reload of the tab's lists; returns at once.
    void refreshDropdownData();

    // Selected: today's records reload after the next frame, unless a record is edited.
    void tabShown() override;

signals:
    // The list of today's records has been reloaded at the main screen's request.
    void todayRecordsRefreshed();

private:
    friend class LeaveRegistrationTabProbe;

    void _buildLayout();
    void _connectOwners();
    // Shows the progress page or the form, and the banner.
    void _applyStatus();

    TabServices _services;
    // Both children of the tab, shared by the owners below.
    leave_registration::LeaveFormState* _state = nullptr;
    leave_registration::RegistrationStatus* _status = nullptr;

    // ---- the owners ----
    RegistrationLoader* _loader = nullptr;
    RegistrationPreviews* _previews = nullptr;
    RegistrationForm* _form = nullptr;
    EmployeeLookup* _lookup = nullptr;
    RegistrationSubmission* _submission = nullptr;
    TodayRecordsPanel* _todayRecordsPanel = nullptr;

    // ---- widgets ----
    QStackedWidget* _pages = nullptr;
    QLabel* _banner = nullptr;
    LeaveFormCard* _card = nullptr;
};
