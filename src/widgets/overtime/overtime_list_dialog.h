#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "models/employee.h"
#include "models/overtime_record.h"
#include "utils/file_chooser.h"
#include "widgets/button_closed_dialog.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>

class QLineEdit;
class QListView;
class QStackedWidget;
class OvertimeListModel;
class StatusBox;

// What the overtime list dialog works with besides its records.
struct OvertimeListServices {
    // Reads the stored list (a JSON array) and writes the whole working copy back.
    std::function<QCoro::Task<corvane::Json>()> load;
    std::function<QCoro::Task<void>(corvane::Json)> save;
    // The registration tab's banner: a text and the success flag.
    std::function<void(const QString&, bool)> showMessage;
    std::shared_ptr<FileChooser> fileChooser = FileChooser::standard();
    // The time of the entries made, the export's name and the rows drawn.
    corvane::Clock clock;
};

// The dialog's services from the tab's: the stored list of its storage
// (getOvertimeRecords / saveOvertimeRecords), its file chooser and the given banner.
OvertimeListServices defaultOvertimeListServices(const TabServices& tab,
                                                 std::function<void(const QString&, bool)> showMessage);

// "加(值)班列表": lists, searches, adds, edits, deletes, exports and imports overtime
// records on a working copy of the stored list, which only "保存" writes back.
class OvertimeListDialog final : public ButtonClosedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OvertimeListDialog)

public:
    OvertimeListDialog(QList<OvertimeRecord> records, QList<Employee> employees,
                       OvertimeListServices services, QWidget* parent = nullptr);

    // Reads the list, shows the dialog and returns without waiting for it to close; when
    // the read fails the dialog does not open. The dialog deletes itself when it closes.
    static QCoro::Task<void> openWithStoredList(QWidget* parent, QList<Employee> employees,
                                                OvertimeListServices services);

    const QList<OvertimeRecord>& workingCopy() const { return _working; }

private:
    void _buildLayout();
    void applyFilter();
    QCoro::Task<void> _add();
    QCoro::Task<void> _edit(int row);
    void _delete(int row);
    QCoro::Task<void> _exportOvertimeCsv();
    QCoro::Task<void> _importOvertimeCsv();
    QCoro::Task<void> _save();

    QList<OvertimeRecord> _working;
    QList<Employee> _employees;
    OvertimeListServices _services;
    bool _saving = false;

    QLineEdit* _searchField = nullptr;
    QStackedWidget* _listArea = nullptr;
    QListView* _listView = nullptr;
    OvertimeListModel* _model = nullptr;
    StatusBox* _saveFailure = nullptr; // "保存失败：…" while the last save failed
};
