// The registration form's handlers: leave type, include holidays, dates and periods, the
// shift/flexible-work box, the validators and the day count, editing and clearing.

#include "widgets/leave_registration/registration_form.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/leave_calculation_service.h"
#include "services/shift_flex_members.h"
#include "services/storage_service.h"
#include "utils/next_frame.h"
#include "widgets/date_time_pickers.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/leave_registration/leave_registration_rules_internal.h"
#include "widgets/leave_registration/registration_loader.h"
#include "widgets/leave_registration/registration_previews.h"
#include "widgets/overtime/overtime_list_dialog.h"
#include "widgets/system_management/parental_leave_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

using namespace leave_registration;
using namespace shift_flex;

// The base class is initialised first, so shared.host is read before shared is moved into the
// member. From then on input runs one way: a handler writes to the state, the state's changed
// signal calls _applyState, and that writes the widgets. The last call draws the starting state,
// for which no signal has come.
RegistrationForm::RegistrationForm(RegistrationShared shared, RegistrationPreviews* previews,
                                   LeaveFormCard* card)
    : QObject(shared.host)
    , _shared(std::move(shared))
    , _previews(previews)
    , _card(card)
{
    _connectCard();
    connect(_shared.state, &LeaveFormState::changed, this, &RegistrationForm::_applyState);
    connect(_shared.state, &LeaveFormState::listsChanged, this,
            [this] { _card->setEmployees(_shared.state->lists().employees()); });
    connect(_shared.status, &RegistrationStatus::busyChanged, this, &RegistrationForm::_applyState);
    connect(_previews, &RegistrationPreviews::linesChanged, this, &RegistrationForm::_applyState);
    _applyState();
}

void RegistrationForm::_connectCard()
{
    LeaveFormCard* card = _card;
    // Binds one line edit to one member of FormTexts. The inner lambda copies the member pointer,
    // so the connection stays valid after this helper goes out of scope. textChanged also fires
    // for text set by code, so a redraw that changes a field reports back to the state.
    const auto keep = [this](QLineEdit* field, QString FormTexts::*text) {
        connect(field, &QLineEdit::textChanged, this,
                [this, text](const QString& value) { _shared.state->setText(text, value); });
    };
    keep(card->employeeId->lineEdit(), &FormTexts::employeeId);
    keep(card->employeeName->lineEdit(), &FormTexts::employeeName);
    keep(card->department->lineEdit(), &FormTexts::department);
    keep(card->leaveDays->lineEdit(), &FormTexts::leaveDays);
    connect(card->reason, &QPlainTextEdit::textChanged, this,
            [this] { _shared.state->setText(&FormTexts::reason, _card->reason->toPlainText()); });

    // QComboBox::activated and QCheckBox::clicked report user actions, not setCurrentIndex or
    // setChecked. A redraw therefore does not run these handlers as if the clerk had made a
    // choice.
    connect(card->leaveType, &QComboBox::activated, this, [this](int index) {
        _onLeaveTypeChanged(index < 0 ? std::nullopt
                                      : std::optional<QString>(_card->leaveType->itemText(index)));
    });
    connect(card->includeHolidays, &QCheckBox::clicked, this, &RegistrationForm::_onIncludeHolidaysChanged);
    connect(card->revocation, &QCheckBox::clicked, this, &RegistrationForm::_onRevocationChanged);
    connect(card->shiftFlex, &QCheckBox::clicked, this,
            [this](bool value) { _onTreatAsShiftFlexChanged(value); });
    connect(card, &LeaveFormCard::dateFieldActivated, this, [this](bool isStart) { _selectDate(isStart); });
    connect(card->startPeriod, &QComboBox::activated, this,
            [this](int index) { _onPeriodChanged(true, _card->startPeriod->itemText(index)); });
    connect(card->endPeriod, &QComboBox::activated, this,
            [this](int index) { _onPeriodChanged(false, _card->endPeriod->itemText(index)); });
    connect(card->clear, &QPushButton::clicked, this, [this] {
        if (_shared.state->isEditMode())
            _cancelEdit();
        else
            _clearForm();
    });
    connect(card->overtime, &QPushButton::clicked, this, [this] { _openOvertimeListDialog(); });
    connect(card->parental, &QPushButton::clicked, this, &RegistrationForm::_openParentalLeaveDialog);
}

// Copies the whole state onto the card and reads nothing back from the clerk, so it can run after
// any change. It needs the state, the status and the preview lines to be up to date already, since
// it computes none of them.
void RegistrationForm::_applyState()
{
    LeaveFormCard& card = *_card;
    // The blockers last until the function returns, covering the refilling of the type list as
    // well as the later checks and index changes.
    const QSignalBlocker typeBlocker(card.leaveType);
    const QSignalBlocker holidayBlocker(card.includeHolidays);
    const QSignalBlocker revocationBlocker(card.revocation);
    const QSignalBlocker shiftBlocker(card.shiftFlex);
    const QSignalBlocker startBlocker(card.startPeriod);
    const QSignalBlocker endBlocker(card.endPeriod);

    const FormTexts& texts = _shared.state->texts();
    showText(card.employeeId->lineEdit(), texts.employeeId);
    showText(card.employeeName->lineEdit(), texts.employeeName);
    showText(card.department->lineEdit(), texts.department);
    showText(card.leaveDays->lineEdit(), texts.leaveDays);
    // Setting equal text again would reset the cursor and the undo history while the clerk types,
    // and would fire textChanged once more.
    if (card.reason->toPlainText() != texts.reason)
        card.reason->setPlainText(texts.reason);

    const bool editMode = _shared.state->isEditMode();
    const bool isBusy = _shared.status->isBusy();
    const std::optional<QString>& selectedType = _shared.state->selectedLeaveType();
    card.title->setText(formTitle(editMode));
    // A record's type that is no longer listed still shows as the chosen one.
    QStringList items = _shared.state->lists().leaveTypes();
    if (selectedType && !items.contains(*selectedType))
        items.append(*selectedType);
    QStringList current;
    for (int i = 0; i < card.leaveType->count(); ++i)
        current.append(card.leaveType->itemText(i));
    // The list is rebuilt only when its entries differ, since clearing it drops the current
    // choice. The index is set again below in either case.
    if (current != items) {
        card.leaveType->clear();
        card.leaveType->addItems(items);
    }
    // Index -1 shows the box with nothing chosen. A chosen type is always found, because it was
    // appended above if the list lacked it.
    card.leaveType->setCurrentIndex(selectedType ? int(items.indexOf(*selectedType)) : -1);

    card.revocation->setChecked(_shared.state->isRevocation());
    // Whether a record is a revocation cannot be switched while it is being edited.
    card.revocation->setEnabled(!editMode);
    card.startDate->setText(dayText(_shared.state->startDate()));
    card.endDate->setText(dayText(_shared.state->endDate()));
    // indexOf gives -1 for a period outside kPeriods, which the lower bound of 0 turns into the
    // first entry instead of an empty box.
    card.startPeriod->setCurrentIndex(std::max<int>(0, int(kPeriods.indexOf(_shared.state->startPeriod()))));
    card.endPeriod->setCurrentIndex(std::max<int>(0, int(kPeriods.indexOf(_shared.state->endPeriod()))));
    card.includeHolidays->setChecked(_shared.state->includeHolidays());
    card.includeHolidays->setEnabled(_isIncludeHolidaysEnabled(selectedType));

    const PreviewLinesState& lines = _previews->lines();
    card.submit->setText(submitLabel(editMode, _shared.state->isRevocation()));
    card.submit->setToolTip(lines.hasError() ? *lines.error() : kSubmitTooltip);
    // Having an error and blocking the submission are separate questions: the tooltip follows the
    // first, the button the second together with the busy flag.
    card.submit->setEnabled(!isBusy && !lines.blocksSubmit());
    card.clear->setText(editMode ? kCancelEditLabel : kClearFormLabel);
    const QString clearVariant = editMode ? QStringLiteral("gradient") : QStringLiteral("outlined");
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the style must
    // be taken off and applied again. The comparison spares that work on redraws that keep the
    // variant.
    if (card.clear->property("variant").toString() != clearVariant) {
        card.clear->setProperty("variant", clearVariant);
        card.clear->style()->unpolish(card.clear);
        card.clear->style()->polish(card.clear);
    }
    card.shiftFlex->setChecked(_shared.state->treatAsShiftFlex());
    card.shiftFlex->setEnabled(!isBusy);
}

void RegistrationForm::_onLeaveTypeChanged(std::optional<QString> leaveType)
{
    if (!leaveType)
        return;
    // The choice must be in the state first, as everything below reads it from there. The count is
    // not awaited, so the two previews may start with the old number of days; _calculateLeaveDays
    // runs them again once the new number is in.
    _shared.state->chooseLeaveType(*leaveType);
    _validateForm();
    _calculateLeaveDays();
    _previews->_recalculateSubmitPreviewError();
    _previews->_recalculateCompensatoryPreview();
}

void RegistrationForm::_onIncludeHolidaysChanged(bool value)
{
    _shared.state->chooseIncludeHolidays(value);
    // Saved after the choice has reached the state and before the recount.
    _shared.loader->saveIncludeHolidaysMemory();
    _calculateLeaveDays();
    _previews->_recalculateSubmitPreviewError();
    _previews->_recalculateCompensatoryPreview();
}

void RegistrationForm::_onRevocationChanged(bool value)
{
    _shared.state->chooseRevocation(value);
}

// The picker keeps this coroutine waiting for as long as the clerk takes, so the form may be
// destroyed meanwhile. The QPointer is checked before any member is touched again.
QCoro::Task<void> RegistrationForm::_selectDate(bool isStart)
{
    QPointer<RegistrationForm> self(this);
    const QDate initial = pickerInitialDay(isStart ? _shared.state->startDate() : _shared.state->endDate(),
                                           _shared.services.today());
    const std::optional<QDate> chosen =
        co_await pickDate(_shared.host, initial, kFirstSelectableDay, kLastSelectableDay);
    // Leaving the picker without a day keeps the date as it was, with no message and no recount.
    if (!self || !chosen)
        co_return;
    // A refused day ends here with the order message, so no count starts for it.
    if (!_shared.state->chooseDate(isStart, *chosen)) {
        _shared.status->_showMessage(kDateOrderError, false);
        co_return;
    }
    // A day the state accepted can still clash with the periods: by the same-day order check, one
    // day from "下午" (2) to "上午" (1) fails.
    if (_validateDateAndPeriod()) {
        _calculateLeaveDays();
        _previews->_recalculateSubmitPreviewError();
    }
}

void RegistrationForm::_onPeriodChanged(bool isStart, QString period)
{
    _shared.state->choosePeriod(isStart, period);
    if (_validateDateAndPeriod())
        _calculateLeaveDays();
}

// Callers start a count only on true. On false the order message is already on show, so they add
// none of their own.
bool RegistrationForm::_validateDateAndPeriod()
{
    if (_shared.state->checkDateAndPeriod())
        return true;
    _shared.status->_showMessage(kDateOrderError, false);
    return false;
}

// Works out all four errors before returning, so that the clerk sees every faulty field at once.
// An empty text stands for no error and also removes one left from an earlier run.
bool RegistrationForm::_validateForm()
{
    const FormTexts& texts = _shared.state->texts();
    // Trimming makes an id of blanks count as missing.
    const QString idError = corvane::trimText(texts.employeeId).isEmpty() ? kEmployeeIdRequired : QString();
    const QString nameError =
        corvane::trimText(texts.employeeName).isEmpty() ? kEmployeeNameRequired : QString();
    const std::optional<QString>& type = _shared.state->selectedLeaveType();
    const QString typeError = !type || type->isEmpty() ? kLeaveTypeRequired : QString();
    const QString daysError =
        daysFieldError(_shared.state->startDate() && _shared.state->endDate(), texts.leaveDays)
            .value_or(QString());
    _card->employeeId->setError(idError);
    _card->employeeName->setError(nameError);
    _card->leaveTypeError->setText(typeError);
    _card->leaveTypeError->setVisible(!typeError.isEmpty());
    _card->leaveDays->setError(daysError);
    return idError.isEmpty() && nameError.isEmpty() && typeError.isEmpty() && daysError.isEmpty();
}

QCoro::Task<void> RegistrationForm::_calculateLeaveDays()
{
    // With a date or the type missing there is nothing to count, and the days field keeps its
    // text.
    if (!_shared.state->startDate() || !_shared.state->endDate() || !_shared.state->selectedLeaveType())
        co_return;
    QPointer<RegistrationForm> self(this);
    // Each count takes a number, because answers can arrive out of order. If a date changes while
    // count 5 is running and count 6 starts, the answer to 5 is no longer current and is dropped,
    // so it cannot overwrite the newer one.
    const qint64 count = _shared.state->startCount();
    try {
        const double days = co_await LeaveCalculationService::calculateLeaveDays(
            *_shared.services.storage, countRequest(*_shared.state));
        if (!self || !_shared.state->isCurrentCount(count))
            co_return;
        // The number goes into the state before the validation, which reads the days text from
        // there and so can remove an error about a missing count.
        _shared.state->setText(&FormTexts::leaveDays, daysFieldText(days));
        _validateForm();
        // The previews run after the new number is stored, one after the other. Each wait can
        // outlive the form, hence the check between them.
        co_await _previews->_recalculateSubmitPreviewError();
        if (!self)
            co_return;
        co_await _previews->_recalculateCompensatoryPreview();
    } catch (const corvane::DatabaseError& error) {
        // The storage could not be read (the server down, say): the reason shows where the
        // count would be, so the clerk does not take the empty field for a count to type.
        const QString message = kCountFailedPrefix + corvane::errorText(error);
        // Logged before the check below, so the failure leaves a trace even if the form is gone or
        // a newer count has taken over.
        corvane::consoleLine(message);
        // The driver's text runs over several indented lines; under a field it reads as one.
        if (self && _shared.state->isCurrentCount(count))
            _card->leaveDays->setError(message.simplified());
    } catch (const std::exception& error) {
        // Handlers are tried in order, so this one gets what is not a DatabaseError. Such a
        // failure goes to the console and puts no error under the days field.
        corvane::consoleLine(kCountFailedPrefix + corvane::errorText(error));
    }
}

// Sets the box in the state at once, then stores the membership under the employee's id, and
// finally rechecks the dates and recounts. The last part also runs when the id is missing or the
// storing failed.
QCoro::Task<void> RegistrationForm::_onTreatAsShiftFlexChanged(bool value)
{
    QPointer<RegistrationForm> self(this);
    _shared.state->chooseTreatAsShiftFlex(value);
    // The id is copied before the wait, so the stored change and the report to the state concern
    // the employee at the time of the click, even if the field is edited meanwhile.
    const QString id = corvane::trimText(_shared.state->texts().employeeId);
    // Ticking the box without an id gets a message, as there is no one to store. Unticking it
    // without an id passes both branches silently.
    if (value && id.isEmpty()) {
        _shared.status->_showMessage(kShiftFlexNeedsId, false);
    } else if (!id.isEmpty()) {
        // The read of the stored list, the decision and the write are one job on the
        // worker, so members stored elsewhere meanwhile survive.
        std::optional<QStringList> stored;
        try {
            const ShiftFlexChange change = co_await _shared.services.storage->applyShiftFlexClick(id, value);
            if (!self)
                co_return;
            stored = change.members;
            // An outcome other than Added or Removed shows no message, but its member list is
            // still handed to the state.
            if (change.outcome == ShiftFlexChange::Added)
                _shared.status->_showMessage(kShiftFlexAdded, true);
            else if (change.outcome == ShiftFlexChange::Removed)
                _shared.status->_showMessage(kShiftFlexRemoved, true);
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            _shared.status->_showMessage((value ? kShiftFlexSaveFailedPrefix : kShiftFlexRemoveFailedPrefix) +
                                             corvane::errorText(error),
                                         false);
        }
        // Reached after success and failure alike. After a failure stored is still empty, which
        // tells the state that no member list came back.
        _shared.state->shiftFlexClickDone(value, id, stored);
    }
    if (_validateDateAndPeriod()) {
        _calculateLeaveDays();
        co_await _previews->_recalculateSubmitPreviewError();
    }
}

QCoro::Task<void> RegistrationForm::_openOvertimeListDialog()
{
    QPointer<RegistrationForm> self(this);
    try {
        // The dialog looks names up in the employees it is given: as stored now.
        co_await _shared.loader->_bringListsUpToDate();
        if (!self)
            co_return;
        OvertimeListDialog* dialog = co_await OvertimeListDialog::openWithStoredList(
            _shared.host, _shared.state->lists().employees(), _shared.services);
        // The status object is the receiver, so the dialog's messages still arrive if this form
        // goes away first, and the connection ends with either of the two objects.
        if (dialog && self)
            connect(dialog, &OvertimeListDialog::messageRequested, _shared.status,
                    &leave_registration::RegistrationStatus::_showMessage);
    } catch (const std::exception& error) {
        corvane::consoleLine(corvane::errorText(error));
    }
}

void RegistrationForm::_openParentalLeaveDialog()
{
    // Only where the data sub-tab exists (administrators) does the button open anything;
    // its save is told here, where the user is.
    if (ParentalLeaveEditor* editor =
            _shared.services.parentalLeave ? _shared.services.parentalLeave->data() : nullptr) {
        // The editor outlasts a single opening, so a plain connect would add a connection on each
        // click and repeat the message: three openings, three messages. UniqueConnection prevents
        // this and needs a member function pointer, not a lambda.
        connect(editor, &ParentalLeaveEditor::openerMessageRequested, _shared.status,
                &leave_registration::RegistrationStatus::_showMessage, Qt::UniqueConnection);
        ParentalLeaveDialog::openOver(*editor, ParentalLeaveEditor::SaveTold::ToOpener);
    }
}

void RegistrationForm::_editLeaveRecord(const LeaveRecord& record)
{
    // Runs a frame later, when the caller's reference may no longer be valid, so the lambda holds
    // its own copy of the record.
    afterNextFrame(this, [this, record] { _loadRecordForEdit(record); });
}

void RegistrationForm::_loadRecordForEdit(const LeaveRecord& record)
{
    // No widget is filled here: the fields follow from the state's changed signal through
    // _applyState.
    const bool refreshMembers = _shared.state->loadRecordForEdit(record);
    _shared.status->_showMessage(kEditLoaded, true);
    if (refreshMembers)
        _refreshMembersForEdit(record.employeeId);
    // Sent without waiting for the member read started above, so a listener cannot count on the
    // shift/flexible-work box being final yet.
    emit recordLoadedForEdit();
}

// Reads the stored members for a record just loaded. The id is a by-value parameter, since the
// record it came from may be gone when the read returns.
QCoro::Task<void> RegistrationForm::_refreshMembersForEdit(QString employeeId)
{
    QPointer<RegistrationForm> self(this);
    std::optional<QStringList> members;
    try {
        members = co_await _shared.services.storage->getShiftFlexMembers();
    } catch (const std::exception&) {
        // A failed read is dropped without a message, and the record stays open for editing as
        // loaded.
        co_return;
    }
    if (!self || !members)
        co_return;
    _shared.state->takeMembersForEdit(std::move(*members), employeeId);
}

// Clears the state first and saves the include-holidays memory afterwards, so that the saved
// memory matches the emptied form. Cancelling an edit and deleting the record under edit both come
// through here.
void RegistrationForm::_clearForm()
{
    _shared.state->clear();
    _shared.status->clearMessage();
    _shared.loader->saveIncludeHolidaysMemory();
    // The error texts belong to the card, not to the state, so clearing the state does not remove
    // them. They are emptied a frame later, after the redraw.
    afterNextFrame(this, [this] {
        for (FormField* field : {_card->employeeId, _card->employeeName, _card->leaveDays})
            field->setError({});
        _card->leaveTypeError->hide();
    });
}

void RegistrationForm::_cancelEdit()
{
    _clearForm();
}

void RegistrationForm::_onRecordDeleted(const LeaveRecord& record)
{
    const std::optional<LeaveRecord>& editing = _shared.state->editingRecord();
    // The form is emptied only if it holds the deleted record, as saving that edit would have no
    // record left to change. Input for another record stays.
    if (editing && editing->id == record.id)
        _clearForm();
    // Has to come after _clearForm, which clears the message line and would wipe the notice.
    _shared.status->_showMessage(kDeleted, true);
}
