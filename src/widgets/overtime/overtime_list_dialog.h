#pragma once

#include "models/employee.h"
#include "models/overtime_record.h"
#include "widgets/button_closed_dialog.h"
#include "widgets/file_exchange.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>

class QLineEdit;
class QListView;
class QStackedWidget;
class OvertimeListModel;
class StatusBox;

// "加(值)班列表": lists, searches, adds, edits, deletes, exports and imports overtime
// records on a working copy of the stored list, which only "保存" writes back. It reads and
// writes the list through its services' loadOvertimeRecords and saveOvertimeRecords; what it
// has to tell the tab's banner goes out as messageRequested.
class OvertimeListDialog final : public ButtonClosedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OvertimeListDialog)

public:
    OvertimeListDialog(QList<OvertimeRecord> records, QList<Employee> employees, TabServices services,
                       QWidget* parent = nullptr);

    // Reads the list, shows the dialog and gives it without waiting for it to close; when
    // the read fails the dialog does not open and the result is null. The dialog deletes
    // itself when it closes.
    static QCoro::Task<OvertimeListDialog*> openWithStoredList(QWidget* parent, QList<Employee> employees,
                                                               TabServices services);

    const QList<OvertimeRecord>& workingCopy() const { return _working; }

signals:
    // An outcome for the tab's banner: a save, an export or an import.
    void messageRequested(const QString& text, bool isSuccess);

private:
    void _buildLayout();
    void applyFilter();
    QCoro::Task<void> _add();
    QCoro::Task<void> _edit(int row);
    void _delete(int row);
    QCoro::Task<void> _exportOvertimeCsv();
    QCoro::Task<void> _importOvertimeCsv();
    QCoro::Task<void> _save();
    // The exchanges' outcomes as messageRequested.
    ExchangeReport _report();
    // Closed: deleted now, or after the save that runs.
    void _release();

    QList<OvertimeRecord> _working;
    QList<Employee> _employees;
    TabServices _services;
    bool _saving = false;
    bool _releaseAfterSave = false;

    QLineEdit* _searchField = nullptr;
    QStackedWidget* _listArea = nullptr;
    QListView* _listView = nullptr;
    OvertimeListModel* _model = nullptr;
    StatusBox* _saveFailure = nullptr; // "保存失败：…" while the last save failed
};
