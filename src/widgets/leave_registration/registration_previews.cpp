// The live previews of the registration form: parental leave and compensatory balance,
// and their two timed lines.

#include "widgets/leave_registration/registration_previews.h"

#include "core/errors.h"
#include "services/compensatory_balance.h"
#include "services/leave_calculation_service.h"
#include "services/own_records.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace leave_registration;
using namespace compensatory_balance;
using namespace own_records;

namespace {

// Five seconds, counted separately for the info line and the error line.
constexpr int kPreviewMsecs = 5000;

// The label has no parent until the constructor adds it to the layout. Plain text format keeps
// markup characters in a message, such as an error text with angle brackets, from being rendered
// as formatting.
QLabel* previewLine(const QString& name, QRgb colour)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colour)));
    label->hide();
    return label;
}

} // namespace

RegistrationPreviews::RegistrationPreviews(TabServices services, const LeaveFormState* state, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
    , _state(state)
{
    setObjectName(QStringLiteral("registrationPreviews"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _infoLine = previewLine(QStringLiteral("previewInfoLine"), theme::primary);
    _errorLine = previewLine(QStringLiteral("previewErrorLine"), theme::error);
    layout->addWidget(_infoLine);
    layout->addWidget(_errorLine);
    // Without a line the panel takes no room in the card, as the lines themselves did.
    hide();
}

void RegistrationPreviews::_showLines()
{
    _infoLine->setVisible(_lines.hasInfo());
    _infoLine->setText(_lines.hasInfo() ? QStringLiteral("ⓘ ") + *_lines.info() : QString());
    _errorLine->setVisible(_lines.hasError());
    _errorLine->setText(_lines.hasError() ? QStringLiteral("⊗ ") + *_lines.error() : QString());
    setVisible(_lines.hasInfo() || _lines.hasError());
    emit linesChanged();
}

// Gives each newly applied line its own single shot, bound to this widget so that it cannot fire
// after the widget is gone. The value of the line goes back to the lines' state, which decides
// whether that line is still there to remove. With lines applied at 0 s and 3 s, the shots come at
// 5 s and 8 s, each with its own value.
void RegistrationPreviews::_startTimers(const PreviewLinesState::Applied& applied)
{
    if (applied.info) {
        QTimer::singleShot(kPreviewMsecs, this, [this, line = *applied.info] {
            if (_lines.expireInfo(line))
                _showLines();
        });
    }
    if (applied.error) {
        QTimer::singleShot(kPreviewMsecs, this, [this, line = *applied.error] {
            if (_lines.expireError(line))
                _showLines();
        });
    }
}

void RegistrationPreviews::_showEphemeralInfo(const QString& text)
{
    _startTimers({true, _lines.showInfo(text), std::nullopt});
    _showLines();
}

void RegistrationPreviews::_showEphemeralError(const QString& text)
{
    // Only the error holds a value here, so no info timer starts, and one already running for the
    // info line goes on unchanged.
    _startTimers({true, std::nullopt, _lines.showError(text)});
    _showLines();
}

void RegistrationPreviews::_applyPreviewLines(const PreviewLines& lines)
{
    const PreviewLinesState::Applied applied = _lines.apply(lines);
    _startTimers(applied);
    // The timers above depend on the applied values alone. The redraw, and with it linesChanged,
    // happens only on a real change.
    if (applied.changed)
        _showLines();
}

QCoro::Task<double> RegistrationPreviews::_daysOrCount()
{
    const PreviewInputs inputs = previewInputs(*_state);
    double days = daysOrZero(inputs.daysText);
    // A positive number in the field wins over the calculation: 1.5 is returned as it stands,
    // while 0 with both dates set leads to a count. With a date missing there is nothing to count,
    // so the field's value goes back even when it is 0.
    if (days > 0 || !inputs.form.startDate || !inputs.form.endDate)
        co_return days;
    try {
        days = co_await LeaveCalculationService::calculateLeaveDays(
            *_services.storage,
            {corvane::Moment::fromDate(*inputs.form.startDate), inputs.startPeriod,
             corvane::Moment::fromDate(*inputs.form.endDate), inputs.endPeriod, inputs.includeHolidays});
    } catch (const std::exception&) {
        // The days keep the field's value.
    }
    // After the await only local values are used, so no check of the widget is needed here. The
    // callers make theirs before they write any line.
    co_return days;
}

QCoro::Task<void> RegistrationPreviews::_recalculateSubmitPreviewError()
{
    QPointer<RegistrationPreviews> self(this);
    // Each start takes the next number, and a run that finds another number after an await gives
    // up. If run 4 is still waiting when run 5 starts, run 4 writes nothing. The widget pointer
    // must be tested first, because the counter is a member.
    const qint64 generation = ++_parentalPreviewGeneration;
    const auto current = [&] { return self && generation == self->_parentalPreviewGeneration; };
    const PreviewInputs inputs = previewInputs(*_state);
    const PreviewForm& form = inputs.form;
    try {
        const ParentalPreviewStart start =
            parentalPreviewStart(form, inputs.parentalLeaveInfos, _services.today());
        // The result is known without stored records. No await has passed yet, so the run is still
        // the latest, and the raised counter already keeps an older waiting run from overwriting
        // these lines.
        if (start.done) {
            _applyPreviewLines(*start.done);
            co_return;
        }
        const QList<LeaveRecord> own =
            co_await ownLeaveRecords(*_services.database, form.typed, start.usedQuery);
        if (!current())
            co_return;
        // The edited id is read now, after the await, whereas the form's values are those from the
        // start of the run.
        const double used = signedDaysSum(own, _state->editedId());
        const double days = co_await _daysOrCount();
        if (!current())
            co_return;
        _applyPreviewLines(parentalPreviewFinish(start, form, used, days));
    } catch (const std::exception& error) {
        // A failure of an overtaken run is dropped, or it would cover the result of the newer one.
        if (current())
            _showEphemeralError(kParentalPreviewFailedPrefix + corvane::errorText(error));
    }
}

QCoro::Task<void> RegistrationPreviews::_recalculateCompensatoryPreview()
{
    QPointer<RegistrationPreviews> self(this);
    // Counted apart from the parental preview, so starting one kind does not stop the other.
    const qint64 generation = ++_compensatoryPreviewGeneration;
    const auto current = [&] { return self && generation == self->_compensatoryPreviewGeneration; };
    const PreviewForm form = previewInputs(*_state).form;
    // The counter has already moved, so a waiting older run is dropped too. Lines already showing
    // are left to their timers.
    if (!compensatoryPreviewRuns(form))
        co_return;
    try {
        const QDate today = _services.today();
        // The query covers the previous and the current calendar year: on 10 March 2025 it asks
        // for 2024 and 2025.
        const StoredBalance balance = co_await storedBalance(
            *_services.storage, form.typed, OvertimeMatch::TypedIdElseName, balanceWindow(today),
            ownRecordsQuery(form.typed, kCompensatoryLeave, today.year() - 1, today.year()));
        if (!current())
            co_return;
        const double earned = balance.earned;
        const double taken = signedDaysSum(balance.taken, _state->editedId());
        const double days = co_await _daysOrCount();
        if (!current())
            co_return;
        // The first argument is what remains: 5 days earned and 3.5 taken give 1.5, which is then
        // set against the days of this request.
        _applyPreviewLines(compensatoryPreviewLines(earned - taken, days));
    } catch (const std::exception& error) {
        if (current())
            _showEphemeralError(kCompensatoryPreviewFailedPrefix + corvane::errorText(error));
    }
}
