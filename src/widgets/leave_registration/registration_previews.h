#pragma once

#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

class DatabaseService;
class QLabel;

// The live previews under the registration form: the parental-leave preview and the
// compensatory-balance preview, and the two timed lines they write (blue info, red error).
// The form is read from the shared state when a preview starts and again when it needs the
// days; the form's submit button follows `lines()` on each linesChanged.
class RegistrationPreviews final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationPreviews)

public:
    RegistrationPreviews(TabServices services, const leave_registration::LeaveFormState* state,
                         QWidget* parent = nullptr);

    const leave_registration::PreviewLinesState& lines() const { return _lines; }

    // Neither fails: a failure becomes an error line. A preview writes its lines only while
    // it is the latest of its kind started.
    // The parental-leave preview, for "育儿假", and the compensatory one, for "补休".
    QCoro::Task<void> _recalculateSubmitPreviewError();
    QCoro::Task<void> _recalculateCompensatoryPreview();

signals:
    // A line appeared, changed or went.
    void linesChanged();

private:
    void _showEphemeralInfo(const QString& text);
    void _showEphemeralError(const QString& text);
    void _applyPreviewLines(const leave_registration::PreviewLines& lines);
    void _startTimers(const leave_registration::PreviewLinesState::Applied& applied);
    void _showLines();
    // The days of the field, or the count when the field holds no positive number.
    QCoro::Task<double> _daysOrCount();

    TabServices _services;
    const leave_registration::LeaveFormState* _state;
    leave_registration::PreviewLinesState _lines;
    qint64 _parentalPreviewGeneration = 0;
    qint64 _compensatoryPreviewGeneration = 0;

    QLabel* _infoLine = nullptr;
    QLabel* _errorLine = nullptr;
};
