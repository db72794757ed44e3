#pragma once

#include "models/employee.h"
#include "models/parental_leave_info.h"
#include "widgets/system_management/parental_leave_rules.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

// The fields of the parental-leave dialog besides the list: the editor keeps them, so they
// outlive the dialog.
struct ParentalFormState {
    system_management::ParentalForm form;
    // The id of the entry the form edits; none while it adds one.
    std::optional<QString> editingId;
    bool showActiveOnly = false;
    QString errorText;
};

// The parental-leave entitlements "育儿假信息": the list as loaded (ids given, expired
// entries switched off and stored again), which the dialog "育儿假信息设置" edits in place
// (whoever opens it opens it over the editor, ParentalLeaveDialog::openOver), its save and
// its CSV export and import, and the employees the dialog suggests (read once, at the
// start). Messages for the banner go out as messageRequested; `changed` follows every change
// of the list or the form.
class ParentalLeaveEditor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ParentalLeaveEditor)

public:
    // `host` parents the editor and the dialog opened over it.
    ParentalLeaveEditor(TabServices services, QWidget* host);

    QWidget* host() const { return _host; }
    const TabServices& services() const { return _services; }

    const QList<ParentalLeaveInfo>& infos() const { return _infos; }
    const QList<Employee>& employees() const { return _employees; }
    const ParentalFormState& form() const { return _form; }
    // The dialog writes what its controls set; it shows the change itself.
    ParentalFormState& form() { return _form; }

    // Reloads the list; returns at once.
    void reload();
    QCoro::Task<void> load();
    QCoro::Task<void> loadEmployees();
    // Who hears the word of a dialog's save: the editor's owner (messageRequested), or the
    // other tab that opened the dialog, where the user is (openerMessageRequested).
    enum class SaveTold { ToOwner, ToOpener };
    // One dialog at a time edits the list: beginDialog is false while one is open. When it
    // closes, endDialog reloads the list (what was not saved is dropped) and `dialogClosed`
    // follows.
    bool beginDialog(SaveTold told);
    void endDialog();

    // The form's entry added to the list, or the entry being edited changed (not stored);
    // false with the refusal in the form.
    bool addFromForm();
    bool updateFromForm();
    void loadIntoForm(qsizetype position);
    void remove(qsizetype position);
    void clearForm();
    // Stores the list.
    QCoro::Task<void> save();

    // The list's CSV file, over the dialog `over` (its chooser's parent, its snack bars).
    QCoro::Task<void> exportInfos(QWidget* over);
    QCoro::Task<void> importInfos(QWidget* over);

signals:
    void changed();
    void employeesChanged();
    void dialogClosed();
    // A message for the banner.
    void messageRequested(const QString& text, bool isSuccess);
    // The save's message of a dialog opened with SaveTold::ToOpener.
    void openerMessageRequested(const QString& text, bool isSuccess);

private:
    // Takes an addition (`append`) or an update, or shows its refusal.
    bool _take(const system_management::ParentalChange& change, bool append);
    void _tellSaved(const QString& text, bool isSuccess);

    TabServices _services;
    QWidget* _host;
    QList<ParentalLeaveInfo> _infos;
    ParentalFormState _form;
    QList<Employee> _employees;
    bool _dialogOpen = false;
    SaveTold _saveTold = SaveTold::ToOwner;
};
