#pragma once

// The registration form's state and its transitions, without a widget: what the clerk has
// chosen and typed, the lists the tab loaded, edit mode, the busy flag and the banner, and the
// two timed preview lines. The tab's owners (the form, the lookup, the previews, the
// submission, the loader) share one LeaveFormState and one RegistrationStatus: they call the
// transitions and follow the signals; the reads and the dialogs stay with the widgets.

#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "services/leave_calendar.h"
#include "widgets/leave_registration/leave_submission_rules.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace leave_registration {

// What one load of the tab reads, besides today's records.
struct LoadedLists {
    QList<Employee> employees;
    QStringList leaveTypes;
    corvane::Json includeHolidaysMemory; // anything but an object counts as an empty memory
    QStringList shiftFlexMemberIds;
    QList<ParentalLeaveInfo> parentalLeaveInfos;
};

// What the previews read of the form when they start and again when they need the days.
struct PreviewInputs {
    PreviewForm form;
    QString daysText; // the days field as it stands
    QString startPeriod;
    QString endPeriod;
    bool includeHolidays = false;
    // The record being edited, which counts neither as used nor as taken.
    std::optional<QString> editedId;
    QList<ParentalLeaveInfo> parentalLeaveInfos;
};

// The five texts of the form, as the clerk typed them or the form filled them in.
struct FormTexts {
    QString employeeId;
    QString employeeName;
    QString department; // of the found employee, shown read-only
    QString leaveDays;  // filled by the day count, editable
    QString reason;

    bool operator==(const FormTexts&) const = default;
};

// The lists one load read, and the membership tests and the include-holidays memory over
// them. A load replaces them as a whole; the memory changes in place, the member list is
// replaced by the lookups and the shift/flexible-work box.
class RegistrationLists {
public:
    const QList<Employee>& employees() const { return _employees; }
    const QStringList& leaveTypes() const { return _leaveTypes; }
    const corvane::Json& includeHolidaysMemory() const { return _includeHolidaysMemory; }
    const QStringList& shiftFlexMemberIds() const { return _shiftFlexMemberIds; }
    const QList<ParentalLeaveInfo>& parentalLeaveInfos() const { return _parentalLeaveInfos; }

    void take(LoadedLists lists);
    void setShiftFlexMemberIds(QStringList members) { _shiftFlexMemberIds = std::move(members); }
    // Remembers the include-holidays value for a type that remembers it.
    void rememberIncludeHolidays(const std::optional<QString>& leaveType, bool value);

    bool isShiftFlexMember(const QString& id) const;
    // The include-holidays memory's value for a type, when it holds a boolean for it.
    std::optional<bool> rememberedIncludeHolidays(const std::optional<QString>& leaveType) const;

private:
    QList<Employee> _employees;
    QStringList _leaveTypes;
    corvane::Json _includeHolidaysMemory = corvane::Json::object();
    QStringList _shiftFlexMemberIds;
    QList<ParentalLeaveInfo> _parentalLeaveInfos;
};

// What the clerk has chosen and typed, the loaded lists and edit mode. Every transition
// announces itself with `changed`; a load's lists also with `listsChanged`.
class LeaveFormState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveFormState)

public:
    explicit LeaveFormState(QObject* parent = nullptr);

    // ---- the form's choices ----
    const std::optional<QString>& selectedLeaveType() const { return _selectedLeaveType; }
    std::optional<QDate> startDate() const { return _startDate; }
    std::optional<QDate> endDate() const { return _endDate; }
    const QString& startPeriod() const { return _startPeriod; }
    const QString& endPeriod() const { return _endPeriod; }
    bool includeHolidays() const { return _includeHolidays; }
    bool isRevocation() const { return _isRevocation; }
    bool treatAsShiftFlex() const { return _treatAsShiftFlex; }
    bool isEditMode() const { return _isEditMode; }
    const std::optional<LeaveRecord>& editingRecord() const { return _editingRecord; }
    // The id of the record in the form while editing.
    std::optional<QString> editedId() const;

    // ---- the texts, the one place they are kept; the fields show them ----
    const FormTexts& texts() const { return _texts; }
    // One text changed, by the clerk or by a rule of the form: `setText(&FormTexts::reason, text)`.
    void setText(QString FormTexts::*field, const QString& text);

    const RegistrationLists& lists() const { return _lists; }

    // ---- transitions ----
    // A load's results, in one step; the id field's text decides the membership.
    void takeLoad(LoadedLists lists);
    // A type picked from the drop-down.
    void chooseLeaveType(const QString& leaveType);
    // The include-holidays box clicked: its value, remembered for a type that remembers.
    void chooseIncludeHolidays(bool value);
    void chooseRevocation(bool value);
    // A day from a picker. False when it does not fit the other date: both dates are
    // emptied then, and the form shows kDateOrderError.
    bool chooseDate(bool isStart, QDate day);
    // A period picked; nothing picked reads as "全天".
    void choosePeriod(bool isStart, const QString& period);
    // The same-day order check; a failure empties both dates (the form shows kDateOrderError).
    bool checkDateAndPeriod();

    // A lookup by id: `id` is the found employee's id, or the typed text when nobody matches.
    void lookedUp(const QString& id);
    // The member list read again after a lookup, compared as stored.
    void takeMembersAfterLookup(QStringList members, const QString& id, bool found);

    // The shift/flexible-work box clicked.
    void chooseTreatAsShiftFlex(bool value);
    // The end of a click for a typed id: the stored list when the click's job succeeded.
    void shiftFlexClickDone(bool value, const QString& id, const std::optional<QStringList>& storedMembers);

    // A record put into the form for editing, its texts too. True when the member list
    // should be read again for the record's employee.
    bool loadRecordForEdit(const LeaveRecord& record);
    // The member list read again after an edit load, compared as stored.
    void takeMembersForEdit(QStringList members, const QString& employeeId);
    // An unchanged edit leaves edit mode and keeps the form's contents.
    void leaveEditMode();
    // Everything back to its start, texts included; the lists kept.
    void clear();

    // A day count: its number, and whether it may still write its result (the latest one
    // started, and the form neither cleared nor loaded with a record since).
    qint64 startCount() { return ++_countGeneration; }
    bool isCurrentCount(qint64 count) const { return count == _countGeneration; }

signals:
    // A choice, a text, edit mode or the member list changed.
    void changed();
    // A load's lists were taken.
    void listsChanged();

private:
    std::optional<QString> _selectedLeaveType;
    std::optional<QDate> _startDate;
    std::optional<QDate> _endDate;
    QString _startPeriod = kFullDay;
    QString _endPeriod = kFullDay;
    bool _includeHolidays = false;
    bool _isRevocation = false;
    bool _treatAsShiftFlex = false;
    FormTexts _texts;
    RegistrationLists _lists;
    std::optional<LeaveRecord> _editingRecord;
    bool _isEditMode = false;
    // Results can arrive out of order: a request whose reads end at once overtakes one
    // waiting for its turn.
    qint64 _countGeneration = 0;
};

// ---- what the submission, the count and the previews read of the form ----
// The box is ticked, or the trimmed typed id is a member.
bool isShiftFlexActiveForCurrent(const LeaveFormState& state);
LeaveDraft leaveDraft(const LeaveFormState& state);
// The typed owner is the trimmed texts of the two employee fields.
PreviewInputs previewInputs(const LeaveFormState& state);
LeaveDaysRequest countRequest(const LeaveFormState& state);

// The busy flag of a load, a submission or a delete, and the banner.
class RegistrationStatus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationStatus)

public:
    explicit RegistrationStatus(QObject* parent = nullptr);

    bool isBusy() const { return _isBusy; }
    void setBusy(bool busy);
    // A submission runs: a second one returns at once, whatever clears the busy flag.
    bool isSubmitting() const { return _submitting; }
    void setSubmitting(bool submitting) { _submitting = submitting; }

    const QString& message() const { return _message; }
    bool isMessageSuccess() const { return _isMessageSuccess; }
    // Shows the text in the banner, in the success style or not. Each message has its own
    // 5-second timer, which clears whatever shows when it fires.
    void _showMessage(const QString& text, bool isSuccess);
    void clearMessage();

signals:
    void busyChanged();
    void messageChanged();

private:
    bool _isBusy = false;
    bool _submitting = false;
    QString _message;
    bool _isMessageSuccess = false;
};

// The two timed lines under the form. Each shows until its own timer ends, unless a newer
// line of its kind came since; an error line also holds the submit button for its time,
// even when a preview empties its text earlier.
class PreviewLinesState {
public:
    const std::optional<QString>& info() const { return _submitPreviewInfo; }
    const std::optional<QString>& error() const { return _submitPreviewError; }
    bool hasInfo() const { return _submitPreviewInfo && !_submitPreviewInfo->isEmpty(); }
    bool hasError() const { return _submitPreviewError && !_submitPreviewError->isEmpty(); }
    bool blocksSubmit() const { return _submitBlockedByPreview || hasError(); }

    // A new line; the number its timer hands to the expiry.
    qint64 showInfo(const QString& text);
    qint64 showError(const QString& text);
    // A line's timer ended: false (and nothing changed) when a newer line replaced it.
    bool expireInfo(qint64 line);
    bool expireError(qint64 line);

    // What a preview's lines do, in their order. `info` and `error` are the numbers of the
    // lines it showed, for their timers; `changed` says whether anything shown changed.
    struct Applied {
        bool changed = false;
        std::optional<qint64> info;
        std::optional<qint64> error;
    };
    Applied apply(const PreviewLines& lines);

private:
    std::optional<QString> _submitPreviewError;
    std::optional<QString> _submitPreviewInfo;
    qint64 _infoPreviewGeneration = 0;
    qint64 _errorPreviewGeneration = 0;
    bool _submitBlockedByPreview = false;
};

} // namespace leave_registration
