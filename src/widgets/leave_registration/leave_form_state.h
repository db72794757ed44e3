#pragma once

// The registration form's state and its transitions, without a widget: what the clerk has
// chosen, the lists the tab loaded, edit mode, the busy flag, the banner's text, and the two
// timed preview lines. The tab pushes these values into its controls and calls the
// transitions from its handlers; the reads, the timers and the messages stay with the
// widgets. The form's text fields are the widgets' own: transitions that need one of them
// take its text.

#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "services/leave_calendar.h"
#include "widgets/leave_registration/leave_submission_rules.h"

#include <QDate>
#include <QList>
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

class LeaveFormState {
public:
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

    // ---- the loaded lists ----
    const QList<Employee>& employees() const { return _employees; }
    const QStringList& leaveTypes() const { return _leaveTypes; }
    const corvane::Json& includeHolidaysMemory() const { return _includeHolidaysMemory; }
    const QStringList& shiftFlexMemberIds() const { return _shiftFlexMemberIds; }
    const QList<ParentalLeaveInfo>& parentalLeaveInfos() const { return _parentalLeaveInfos; }

    // ---- busy and banner ----
    bool isBusy() const { return _isBusy; }
    void setBusy(bool busy) { _isBusy = busy; }
    // Only a busy tab without any employee shows the progress indicator alone.
    bool showsProgressOnly() const { return _isBusy && _employees.isEmpty(); }
    // A submission runs: a second one returns at once, whatever clears the busy flag.
    bool isSubmitting() const { return _submitting; }
    void setSubmitting(bool submitting) { _submitting = submitting; }
    const QString& message() const { return _message; }
    bool isMessageSuccess() const { return _isMessageSuccess; }
    void setMessage(const QString& text, bool isSuccess);
    void clearMessage() { _message.clear(); }

    // ---- the membership tests ----
    bool isShiftFlexMember(const QString& id) const;
    // The box is ticked, or the trimmed typed id is a member.
    bool isShiftFlexActiveForCurrent(const QString& typedId) const;
    // The include-holidays memory's value for a type, when it holds a boolean for it.
    std::optional<bool> rememberedIncludeHolidays(const std::optional<QString>& leaveType) const;

    // ---- transitions ----
    // A load's results, in one step; `typedId` is the id field's text.
    void takeLoad(LoadedLists lists, const QString& typedId);
    // A type picked from the drop-down.
    void chooseLeaveType(const QString& leaveType, const QString& typedId);
    // The include-holidays box clicked: its value, remembered for a type that remembers.
    void chooseIncludeHolidays(bool value);
    void chooseRevocation(bool value) { _isRevocation = value; }
    // A day from a picker. False when it does not fit the other date: both dates are
    // emptied then, and the tab shows kDateOrderError.
    bool chooseDate(bool isStart, QDate day);
    // A period picked; nothing picked reads as "全天".
    void choosePeriod(bool isStart, const QString& period);
    // The same-day order check; a failure empties both dates (the tab shows kDateOrderError).
    bool checkDateAndPeriod();

    // A lookup by id: `id` is the found employee's id, or the typed text when nobody matches.
    void lookedUp(const QString& id);
    // The member list read again after a lookup, compared as stored.
    void takeMembersAfterLookup(QStringList members, const QString& id, bool found);

    // The shift/flexible-work box clicked.
    void chooseTreatAsShiftFlex(bool value) { _treatAsShiftFlex = value; }
    // The end of a click for a typed id: the stored list when the click's job succeeded.
    void shiftFlexClickDone(bool value, const QString& id, const std::optional<QStringList>& storedMembers);

    // A record put into the form for editing, with the banner kEditLoaded. True when the
    // member list should be read again for the record's employee.
    bool loadRecordForEdit(const LeaveRecord& record);
    // The member list read again after an edit load, compared as stored.
    void takeMembersForEdit(QStringList members, const QString& employeeId);
    // An unchanged edit leaves edit mode and keeps the form's contents.
    void leaveEditMode();
    // Everything back to its start, the lists and the busy flag kept.
    void clear();

    // A day count: its number, and whether it may still write its result (the latest one
    // started, and the form neither cleared nor loaded with a record since).
    qint64 startCount() { return ++_countGeneration; }
    bool isCurrentCount(qint64 count) const { return count == _countGeneration; }

    // ---- what the submission and the previews read ----
    LeaveDraft draft(const QString& daysText, const QString& reason) const;
    PreviewInputs previewInputs(const Owner& typed, const QString& daysText) const;
    LeaveDaysRequest countRequest() const;

private:
    std::optional<QString> _selectedLeaveType;
    std::optional<QDate> _startDate;
    std::optional<QDate> _endDate;
    QString _startPeriod = kFullDay;
    QString _endPeriod = kFullDay;
    bool _includeHolidays = false;
    bool _isRevocation = false;
    bool _treatAsShiftFlex = false;
    corvane::Json _includeHolidaysMemory = corvane::Json::object();
    QList<Employee> _employees;
    QStringList _leaveTypes;
    QStringList _shiftFlexMemberIds;
    QList<ParentalLeaveInfo> _parentalLeaveInfos;
    bool _isBusy = false;
    bool _submitting = false;
    QString _message;
    bool _isMessageSuccess = false;
    std::optional<LeaveRecord> _editingRecord;
    bool _isEditMode = false;
    // Results can arrive out of order: a request whose reads end at once overtakes one
    // waiting for its turn.
    qint64 _countGeneration = 0;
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
