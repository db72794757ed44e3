#pragma once

#include "models/employee.h"
#include "models/leave_record.h"
#include "services/copy_freshness.h"
#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/tab_page.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LeaveFormCard;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class RegistrationPreviews;
class TodayRecordsPanel;

// The leave-registration tab: the form over its GUI-free state (LeaveFormState), the
// employee lookup, the submission, and two panels of their own, the live previews
// (RegistrationPreviews) and today's records (TodayRecordsPanel). Its operations are spread
// over the files of src/widgets/leave_registration by topic; the decisions live in the
// state and the rules modules there, this class reads, asks and shows.
class LeaveRegistrationTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveRegistrationTab)

public:
    // `services.session`: who is signed in, the editor of what the tab saves.
    explicit LeaveRegistrationTab(TabServices services, QWidget* parent = nullptr);
    ~LeaveRegistrationTab() override;

    // A record is loaded into the form for editing.
    bool isEditMode() const { return _state.isEditMode(); }
    bool isBusy() const { return _state.isBusy(); }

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

    // ---- state, loading, layout (leave_registration_tab.cpp) ----
    void _buildLayout();
    // Pushes the state into the widgets; the widgets' own signals stay blocked meanwhile.
    void _applyState();
    QCoro::Task<void> _loadData();
    // Reads the lists the form looks up and checks against (employees, leave types, the
    // remembered holiday choices, members, entitlements); throws what the storage throws.
    QCoro::Task<void> _readLists();
    // Reads them again when another desk has committed since they were read.
    QCoro::Task<void> _bringListsUpToDate();
    // Runs `then` once the lists are up to date; a failed check or read leaves them as they
    // were and shows the failure, and `then` runs on the lists at hand.
    QCoro::Task<void> _whenListsCurrent(std::function<void()> then);
    void _showMessage(const QString& text, bool isSuccess);
    void _saveIncludeHolidaysMemory();
    // The busy flag of a load, a submission or a delete.
    void _setBusy(bool busy);

    // ---- form and its field rules (registration_form.cpp) ----
    void _connectForm();
    void _onLeaveTypeChanged(std::optional<QString> leaveType);
    void _onIncludeHolidaysChanged(bool value);
    void _onRevocationChanged(bool value);
    QCoro::Task<void> _selectDate(bool isStart);
    void _onPeriodChanged(bool isStart, QString period);
    // The same-day order check; a failure shows the banner and empties both dates.
    bool _validateDateAndPeriod();
    // Runs every field validator and shows its message under the field.
    bool _validateForm();
    QCoro::Task<void> _calculateLeaveDays();
    QCoro::Task<void> _openOvertimeListDialog();
    // The previews of the panel under the form.
    QCoro::Task<void> _recalculateSubmitPreviewError();
    QCoro::Task<void> _recalculateCompensatoryPreview();
    leave_registration::PreviewInputs _previewInputs() const;

    // ---- employee lookup (employee_lookup.cpp) ----
    void _onEmployeeIdTyped(const QString& text);
    void _onEmployeeNameTyped(const QString& text);
    void _onEmployeePicked(const Employee& employee);
    void _onEmployeeIdChanged(const QString& text);
    void _onEmployeeNameChanged(const QString& text);
    QCoro::Task<void> _showEmployeeSelectionDialog(QList<Employee> employees);
    // Takes the employee's texts into the fields and, after the frame, looks the id up.
    void _takeEmployee(const Employee& employee, bool fillName);
    // Re-reads the stored member list after a lookup (compared as stored).
    QCoro::Task<void> _refreshMembersAfterLookup(QString id, bool found);

    // ---- shift/flexible-work checkbox (shift_flex_checkbox.cpp) ----
    QCoro::Task<void> _onTreatAsShiftFlexChanged(bool value);

    // ---- submission (registration_submission.cpp) ----
    QCoro::Task<void> _submitLeaveApplication();
    QCoro::Task<void> _submitChecked();
    // Whether the compensatory balance allows the days, asking the clerk when it does not.
    QCoro::Task<void> _finishSaved(QString message);

    // ---- editing, clearing, and what a delete in today's records does (registration_editing.cpp) ----
    QCoro::Task<void> _loadTodayRecords();
    void _editLeaveRecord(const LeaveRecord& record);
    void _loadRecordForEdit(const LeaveRecord& record);
    QCoro::Task<void> _refreshMembersForEdit(QString employeeId);
    void _clearForm();
    void _cancelEdit();
    void _onRecordDeleted(const LeaveRecord& record);

    TabServices _services;
    leave_registration::LeaveFormState _state;
    CopyFreshness _lists;

    // ---- widgets ----
    QStackedWidget* _pages = nullptr;
    QLabel* _banner = nullptr;
    RegistrationPreviews* _previews = nullptr;
    LeaveFormCard* _form = nullptr;
    TodayRecordsPanel* _todayRecordsPanel = nullptr;
    // The form's text fields, which everything else reads (owned by the form card).
    QLineEdit* _employeeIdEdit = nullptr;
    QLineEdit* _employeeNameEdit = nullptr;
    QLineEdit* _departmentEdit = nullptr;
    QLineEdit* _leaveDaysEdit = nullptr;
    QPlainTextEdit* _reasonEdit = nullptr;
};
