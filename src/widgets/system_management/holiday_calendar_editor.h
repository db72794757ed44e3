#pragma once

#include "core/json.h"
#include "services/year_recount.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

// The fields of the holiday dialog's form and filter: the editor keeps them, so they
// outlive the dialog.
struct HolidayFormState {
    QString startDate;
    QString endDate;
    QString type = QStringLiteral("工作日");
    bool yearFilterOn = true;
    int filterYear = 0;
    std::optional<QString> errorText;
};

// The holiday calendar "放假调休": the list as loaded (repaired and stored again when its
// entries lacked ids), which the dialog "放假调休设置" edits in place (its owner opens it and
// reloads the list when it closes), its save with the recount of the current year, and its
// CSV export and import. Messages for the banner go out as messageRequested; `changed`
// follows every change of the list or the form.
class HolidayCalendarEditor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidayCalendarEditor)

public:
    // `host` parents the editor.
    HolidayCalendarEditor(TabServices services, QWidget* host);

    const corvane::Json& records() const { return _records; }
    const HolidayFormState& form() const { return _form; }
    // The dialog writes what its controls set; it shows the change itself.
    HolidayFormState& form() { return _form; }

    // Reloads the list; returns at once.
    void reload();
    QCoro::Task<void> load();

    // Adds the form's entry to the list (not stored); a refusal shows in the form for 5 s.
    void addRecord();
    void removeRecord(int position);
    // Stores the list and recounts the current year's leave records over it, in one write.
    QCoro::Task<void> save();
    // A recount's failure in the banner; false when it failed.
    bool reportRecount(const year_recount::Outcome& outcome);

    // The list's CSV file, over the dialog `over` (its chooser's parent, its snack bars).
    QCoro::Task<void> exportRecords(QWidget* over);
    QCoro::Task<void> importRecords(QWidget* over);

signals:
    void changed();
    // A message for the banner.
    void messageRequested(const QString& text, bool isSuccess);

private:
    void _scheduleErrorClear();

    TabServices _services;
    corvane::Json _records = corvane::Json::array();
    HolidayFormState _form;
};
