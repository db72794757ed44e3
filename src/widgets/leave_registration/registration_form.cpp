// The registration form's handlers: leave type, include holidays, dates and periods, the
// validators and the day count.

#include "widgets/leave_registration_tab.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"
#include "widgets/date_time_pickers.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/leave_registration/registration_previews.h"
#include "widgets/overtime/overtime_list_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace leave_registration;

void LeaveRegistrationTab::_connectForm()
{
    LeaveFormCard* form = _form;
    connect(form->employeeId->lineEdit(), &QLineEdit::textEdited, this,
            &LeaveRegistrationTab::_onEmployeeIdTyped);
    connect(form->employeeName->lineEdit(), &QLineEdit::textEdited, this,
            &LeaveRegistrationTab::_onEmployeeNameTyped);
    connect(form, &LeaveFormCard::employeePicked, this, &LeaveRegistrationTab::_onEmployeePicked);
    connect(form->leaveType, &QComboBox::activated, this, [this](int index) {
        _onLeaveTypeChanged(index < 0 ? std::nullopt
                                      : std::optional<QString>(_form->leaveType->itemText(index)));
    });
    connect(form->includeHolidays, &QCheckBox::clicked, this,
            &LeaveRegistrationTab::_onIncludeHolidaysChanged);
    connect(form->revocation, &QCheckBox::clicked, this, &LeaveRegistrationTab::_onRevocationChanged);
    connect(form->shiftFlex, &QCheckBox::clicked, this,
            [this](bool value) { _onTreatAsShiftFlexChanged(value); });
    connect(form, &LeaveFormCard::dateFieldActivated, this, [this](bool isStart) { _selectDate(isStart); });
    connect(form->startPeriod, &QComboBox::activated, this,
            [this](int index) { _onPeriodChanged(true, _form->startPeriod->itemText(index)); });
    connect(form->endPeriod, &QComboBox::activated, this,
            [this](int index) { _onPeriodChanged(false, _form->endPeriod->itemText(index)); });
    connect(form->submit, &QPushButton::clicked, this, [this] { _submitLeaveApplication(); });
    connect(form->clear, &QPushButton::clicked, this, [this] {
        if (_state.isEditMode())
            _cancelEdit();
        else
            _clearForm();
    });
    connect(form->overtime, &QPushButton::clicked, this, [this] { _openOvertimeListDialog(); });
    connect(form->parental, &QPushButton::clicked, this, [this] {
        // Only where the data sub-tab exists (administrators) does the button open anything;
        // its save is told here, where the user is.
        if (ParentalLeaveEditor* editor =
                _services.parentalLeave ? _services.parentalLeave->data() : nullptr) {
            connect(editor, &ParentalLeaveEditor::openerMessageRequested, this,
                    &LeaveRegistrationTab::_showMessage, Qt::UniqueConnection);
            editor->openDialog(ParentalLeaveEditor::SaveTold::ToOpener);
        }
    });
}

void LeaveRegistrationTab::_onLeaveTypeChanged(std::optional<QString> leaveType)
{
    if (!leaveType)
        return;
    _state.chooseLeaveType(*leaveType, _employeeIdEdit->text());
    _applyState();
    _validateForm();
    _calculateLeaveDays();
    _recalculateSubmitPreviewError();
    _recalculateCompensatoryPreview();
}

void LeaveRegistrationTab::_onIncludeHolidaysChanged(bool value)
{
    _state.chooseIncludeHolidays(value);
    _applyState();
    _saveIncludeHolidaysMemory();
    _calculateLeaveDays();
    _recalculateSubmitPreviewError();
    _recalculateCompensatoryPreview();
}

void LeaveRegistrationTab::_onRevocationChanged(bool value)
{
    _state.chooseRevocation(value);
    _applyState();
}

QCoro::Task<void> LeaveRegistrationTab::_selectDate(bool isStart)
{
    QPointer<LeaveRegistrationTab> self(this);
    const QDate initial =
        pickerInitialDay(isStart ? _state.startDate() : _state.endDate(), _services.today());
    const std::optional<QDate> chosen =
        co_await pickDate(this, initial, kFirstSelectableDay, kLastSelectableDay);
    if (!self || !chosen)
        co_return;
    if (!_state.chooseDate(isStart, *chosen)) {
        _showMessage(kDateOrderError, false);
        co_return;
    }
    _applyState();
    if (_validateDateAndPeriod()) {
        _calculateLeaveDays();
        _recalculateSubmitPreviewError();
    }
}

void LeaveRegistrationTab::_onPeriodChanged(bool isStart, QString period)
{
    _state.choosePeriod(isStart, period);
    _applyState();
    if (_validateDateAndPeriod())
        _calculateLeaveDays();
}

bool LeaveRegistrationTab::_validateDateAndPeriod()
{
    if (_state.checkDateAndPeriod())
        return true;
    _showMessage(kDateOrderError, false);
    return false;
}

bool LeaveRegistrationTab::_validateForm()
{
    const QString idError =
        corvane::trimText(_employeeIdEdit->text()).isEmpty() ? kEmployeeIdRequired : QString();
    const QString nameError =
        corvane::trimText(_employeeNameEdit->text()).isEmpty() ? kEmployeeNameRequired : QString();
    const std::optional<QString>& type = _state.selectedLeaveType();
    const QString typeError = !type || type->isEmpty() ? kLeaveTypeRequired : QString();
    const QString daysError =
        daysFieldError(_state.startDate() && _state.endDate(), _leaveDaysEdit->text()).value_or(QString());
    _form->employeeId->setError(idError);
    _form->employeeName->setError(nameError);
    _form->leaveTypeError->setText(typeError);
    _form->leaveTypeError->setVisible(!typeError.isEmpty());
    _form->leaveDays->setError(daysError);
    return idError.isEmpty() && nameError.isEmpty() && typeError.isEmpty() && daysError.isEmpty();
}

QCoro::Task<void> LeaveRegistrationTab::_calculateLeaveDays()
{
    if (!_state.startDate() || !_state.endDate() || !_state.selectedLeaveType())
        co_return;
    QPointer<LeaveRegistrationTab> self(this);
    const qint64 count = _state.startCount();
    try {
        const double days =
            co_await LeaveCalculationService::calculateLeaveDays(*_services.storage, _state.countRequest());
        if (!self || !_state.isCurrentCount(count))
            co_return;
        _leaveDaysEdit->setText(daysFieldText(days));
        _validateForm();
        co_await _recalculateSubmitPreviewError();
        if (!self)
            co_return;
        co_await _recalculateCompensatoryPreview();
    } catch (const corvane::DatabaseError& error) {
        // The storage could not be read (the server down, say): the reason shows where the
        // count would be, so the clerk does not take the empty field for a count to type.
        const QString message = kCountFailedPrefix + corvane::errorText(error);
        corvane::consoleLine(message);
        // The driver's text runs over several indented lines; under a field it reads as one.
        if (self && _state.isCurrentCount(count))
            _form->leaveDays->setError(message.simplified());
    } catch (const std::exception& error) {
        corvane::consoleLine(kCountFailedPrefix + corvane::errorText(error));
    }
}

QCoro::Task<void> LeaveRegistrationTab::_openOvertimeListDialog()
{
    QPointer<LeaveRegistrationTab> self(this);
    try {
        // The dialog looks names up in the employees it is given: as stored now.
        co_await _bringListsUpToDate();
        if (!self)
            co_return;
        OvertimeListDialog* dialog =
            co_await OvertimeListDialog::openWithStoredList(this, _state.employees(), _services);
        if (dialog && self)
            connect(dialog, &OvertimeListDialog::messageRequested, this, &LeaveRegistrationTab::_showMessage);
    } catch (const std::exception& error) {
        corvane::consoleLine(corvane::errorText(error));
    }
}

QCoro::Task<void> LeaveRegistrationTab::_recalculateSubmitPreviewError()
{
    return _previews->recalculateParentalPreview();
}

QCoro::Task<void> LeaveRegistrationTab::_recalculateCompensatoryPreview()
{
    return _previews->recalculateCompensatoryPreview();
}

PreviewInputs LeaveRegistrationTab::_previewInputs() const
{
    const Owner typed{corvane::trimText(_employeeIdEdit->text()),
                      corvane::trimText(_employeeNameEdit->text())};
    return _state.previewInputs(typed, _leaveDaysEdit->text());
}
