#pragma once

#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/overtime_record.h"
#include "models/parental_leave_info.h"
#include "services/session.h"
#include "widgets/leave_registration/leave_submission_rules.h"
#include "widgets/tab_page.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LeaveFormCard;
class LeaveRecordsTable;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

// The leave-registration tab: one state object behind the form, the employee lookup, the
// live previews, the submission and today's records. Its operations are spread over the
// files of src/widgets/leave_registration by topic; the decisions live in the rules
// modules there, this class reads, asks and shows.
class LeaveRegistrationTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveRegistrationTab)

public:
    // `services.session`: who is signed in, the editor of what the tab saves.
    explicit LeaveRegistrationTab(TabServices services, QWidget* parent = nullptr);
    ~LeaveRegistrationTab() override;

    // A record is loaded into the form for editing.
    bool isEditMode() const { return _isEditMode; }
    bool isBusy() const { return _isBusy; }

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
    void _showMessage(const QString& text, bool isSuccess);
    std::optional<bool> _rememberedIncludeHolidays(const std::optional<QString>& leaveType) const;
    void _saveIncludeHolidaysMemory();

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
    bool _isShiftFlexMember(const QString& id) const;
    bool _isShiftFlexActiveForCurrent() const;
    QCoro::Task<void> _onTreatAsShiftFlexChanged(bool value);

    // ---- previews (registration_previews.cpp) ----
    void _showEphemeralInfo(const QString& text);
    void _showEphemeralError(const QString& text);
    void _applyPreviewLines(const leave_registration::PreviewLines& lines);
    leave_registration::PreviewForm _previewForm() const;
    QCoro::Task<void> _recalculateSubmitPreviewError();
    QCoro::Task<void> _recalculateCompensatoryPreview();
    // The days of the field, or the count when the field holds no positive number.
    QCoro::Task<double> _daysOrCount();

    // ---- submission (registration_submission.cpp) ----
    QCoro::Task<void> _submitLeaveApplication();
    QCoro::Task<void> _submitChecked();
    // Whether the compensatory balance allows the days, asking the clerk when it does not.
    QCoro::Task<bool> _compensatoryCheck(Employee employee, double days, std::optional<QString> skipId);
    QCoro::Task<void> _finishSaved(QString message);
    leave_registration::LeaveDraft _draft() const;

    // ---- today's records, editing, deleting (today_records.cpp) ----
    QCoro::Task<void> _loadTodayRecords();
    void _editLeaveRecord(const LeaveRecord& record);
    void _loadRecordForEdit(const LeaveRecord& record);
    QCoro::Task<void> _refreshMembersForEdit(QString employeeId);
    // A count still running writes nothing into the form when it ends.
    void _dropPendingCount();
    void _clearForm();
    void _cancelEdit();
    QCoro::Task<void> _deleteLeaveRecord(LeaveRecord record);

    TabServices _services;

    // ---- state ----
    std::optional<QString> _selectedLeaveType;
    std::optional<QDate> _startDate;
    std::optional<QDate> _endDate;
    QString _startPeriod = leave_registration::kFullDay;
    QString _endPeriod = leave_registration::kFullDay;
    bool _includeHolidays = false;
    bool _isRevocation = false;
    bool _treatAsShiftFlex = false;
    corvane::Json _includeHolidaysMemory = corvane::Json::object();
    QList<Employee> _employees;
    QStringList _leaveTypes;
    QStringList _shiftFlexMemberIds;
    QList<LeaveRecord> _todayRecords;
    SessionHandle _session;
    QList<ParentalLeaveInfo> _parentalLeaveInfos;
    std::optional<QString> _submitPreviewError;
    std::optional<QString> _submitPreviewInfo;
    // A count writes the days only while it is the latest one started and the form has
    // been neither cleared nor loaded with a record since; a preview shows its lines only
    // while it is the latest of its kind. Results can arrive out of order, as a request
    // whose reads end at once overtakes one waiting for its turn.
    qint64 _countGeneration = 0;
    qint64 _parentalPreviewGeneration = 0;
    qint64 _compensatoryPreviewGeneration = 0;
    qint64 _infoPreviewGeneration = 0;
    qint64 _errorPreviewGeneration = 0;
    bool _submitBlockedByPreview = false;
    bool _isBusy = false;
    // A submission is running: a second one returns at once, whatever else clears _isBusy.
    bool _submitting = false;
    QString _message;
    bool _isMessageSuccess = false;
    std::optional<LeaveRecord> _editingRecord;
    bool _isEditMode = false;

    // ---- widgets ----
    QStackedWidget* _pages = nullptr;
    QLabel* _banner = nullptr;
    LeaveFormCard* _form = nullptr;
    LeaveRecordsTable* _todayTable = nullptr;
    // The form's text fields, which everything else reads (owned by the form card).
    QLineEdit* _employeeIdEdit = nullptr;
    QLineEdit* _employeeNameEdit = nullptr;
    QLineEdit* _departmentEdit = nullptr;
    QLineEdit* _leaveDaysEdit = nullptr;
    QPlainTextEdit* _reasonEdit = nullptr;
};
