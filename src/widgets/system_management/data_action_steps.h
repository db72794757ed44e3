#pragma once

#include "core/clock.h"
#include "widgets/tab_services.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class HolidayCalendarEditor;
class ParentalLeaveEditor;
class QWidget;

// What the data sub-tab's file actions work with and whom they tell.
struct DataActionContext {
    // Parents the actions; their questions and choosers open over it.
    QWidget* host = nullptr;
    TabServices services;
    std::function<void(const QString&, bool)> showMessage;
    std::function<void()> dataUpdated;
    std::function<void()> refreshAllTabs;
    // Reload the option lists with the weekly pattern, and the shift/flexible-work members.
    std::function<void()> reloadSettings;
    std::function<void()> reloadMembers;
    HolidayCalendarEditor* holidays = nullptr;
    ParentalLeaveEditor* parental = nullptr;
};

// The steps the whole-data actions and the three kinds' file actions share: the busy flag
// (set while one action runs), the choice of a file to import, and the automatic backup
// that comes before every clear.
class DataActionSteps : public QObject {
public:
    bool isBusy() const { return _isBusy; }

protected:
    explicit DataActionSteps(DataActionContext context);

    // Marks the actions busy for as long as the guard of the caller lives.
    std::function<void(bool)> _busyMark();
    // The file to import, none when cancelled; a chooser that fails shows "导入失败" + its error.
    QCoro::Task<std::optional<QString>> _chooseImportFile(QString title, QString extension);
    // The notice that a clear backs up first, while the sub-tab is shown.
    void _showBackupNotice();
    // Writes the backup of a kind before its clear: the bytes (encoded off the user-interface
    // thread) under the prefix and extension in the backup folder, named by `clock`'s time.
    // Gives the path.
    static QCoro::Task<QString> _writeAutomaticBackup(QString prefix, QString extension, corvane::Clock clock,
                                                      std::function<QByteArray()> bytes);
    // The clear of a kind whose backup failed: console line and banner; nothing is deleted.
    void _refuseClear(const QString& consolePrefix, const QString& error);

    DataActionContext _context;

private:
    bool _isBusy = false;
};
