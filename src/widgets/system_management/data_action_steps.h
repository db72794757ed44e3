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

// The data sub-tab's parts that its actions work over: the widget their questions and
// choosers open over (it parents the actions) and the two editors, whose lists they reload
// after a change.
struct DataActionHost {
    QWidget* widget = nullptr;
    HolidayCalendarEditor* holidays = nullptr;
    ParentalLeaveEditor* parentalLeave = nullptr;
};

// The steps the whole-data actions and the three kinds' file actions share: the busy flag
// (set while one action runs), the choice of a file to import, and the automatic backup
// that comes before every clear. The sub-tab's own lists are read again by their owner on
// settingsChanged and shiftFlexMembersChanged.
class DataActionSteps : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataActionSteps)

public:
    bool isBusy() const { return _isBusy; }

signals:
    // An outcome for the banner.
    void messageRequested(const QString& text, bool isSuccess);
    // Data that other tabs show has changed.
    void dataChanged();
    // Every sub-tab's lists are to be read again.
    void refreshAllTabsRequested();
    // The stored settings (option lists, working days) were replaced: they are read again.
    void settingsChanged();
    // So were the shift/flexible-work members.
    void shiftFlexMembersChanged();

protected:
    DataActionSteps(TabServices services, DataActionHost host);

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

    TabServices _services;
    DataActionHost _host;

private:
    bool _isBusy = false;
};
