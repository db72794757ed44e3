#pragma once

#include "core/clock.h"
#include "models/employee.h"
#include "models/overtime_record.h"
#include "widgets/button_closed_dialog.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QTime>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// "录入加(值)班信息": makes a new overtime record or a changed copy of one. It reads only the
// employee list for its lookup and never touches the store; the list dialog decides where
// the record goes. Only its buttons close it.
class OvertimeEntryDialog final : public ButtonClosedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OvertimeEntryDialog)

public:
    OvertimeEntryDialog(QList<Employee> employees, std::optional<OvertimeRecord> initialRecord,
                        corvane::Clock clock, QWidget* parent = nullptr);

    // Shows the dialog and completes when it closes: with the record "保存" built, or with
    // nothing after "取消". The dialog is deleted afterwards.
    static QCoro::Task<std::optional<OvertimeRecord>>
    enterRecord(QWidget* parent, QList<Employee> employees, corvane::Clock clock,
                std::optional<OvertimeRecord> initialRecord = std::nullopt);

    // The record handed over by "保存", once it has been pressed with the checks passed.
    const std::optional<OvertimeRecord>& savedRecord() const { return _savedRecord; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _buildLayout();
    void _setupLookup();
    void _pushMoments();
    void _setEmployee(const Employee& employee);
    void _onIdEdited(const QString& text);
    void _onNameEdited(const QString& text);
    QCoro::Task<void> _chooseEmployee(QList<Employee> choices);
    QCoro::Task<void> _pick(QLineEdit* field);
    void _clear();
    void _save();
    void _setError(const std::optional<QString>& error);

    QList<Employee> _employees;
    std::optional<OvertimeRecord> _initialRecord;
    std::optional<OvertimeRecord> _savedRecord;
    corvane::Clock _clock;

    std::optional<QDate> _startDate;
    std::optional<QDate> _endDate;
    std::optional<QTime> _startTime;
    std::optional<QTime> _endTime;

    QLineEdit* _idField = nullptr;
    QLineEdit* _nameField = nullptr;
    QLineEdit* _startDateEdit = nullptr;
    QLineEdit* _endDateEdit = nullptr;
    QLineEdit* _startTimeField = nullptr;
    QLineEdit* _endTimeField = nullptr;
    QLineEdit* _overtimeDaysField = nullptr;
    QLineEdit* _compensatoryDaysField = nullptr;
    QLineEdit* _reasonEdit = nullptr;
    QLabel* _errorLabel = nullptr;
    // The scrolling form's column, which the dialog grows to show whole.
    QVBoxLayout* _form = nullptr;
};
