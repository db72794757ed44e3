#pragma once

#include "core/clock.h"
#include "widgets/tab_services.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SystemDataManagementSubTab;

// The steps the whole-data actions and the three kinds' file actions share: the busy flag
// (set while one action runs), the choice of a file to import, and the automatic backup
// that comes before every clear. The actions are children of the data sub-tab, whose lists
// and editors they reload after a change; their questions and choosers open over it.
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

protected:
    DataActionSteps(TabServices services, SystemDataManagementSubTab* subTab);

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
    SystemDataManagementSubTab* _subTab;

private:
    bool _isBusy = false;
};
