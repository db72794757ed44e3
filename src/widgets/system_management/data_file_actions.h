#pragma once

#include "utils/file_chooser.h"
#include "widgets/system_management/data_action_steps.h"

class StorageService;

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// The file actions of three kinds of the data sub-tab: the personnel, the leave records and
// the data settings, each exported to a CSV file, imported from one and cleared after its
// automatic backup.
class DataFileActions final : public DataActionSteps {
    Q_DISABLE_COPY_MOVE(DataFileActions)

public:
    DataFileActions(TabServices services, DataActionHost host);

    QCoro::Task<void> exportPersonnelInfo();
    QCoro::Task<void> importPersonnelInfo();
    QCoro::Task<void> clearEmployees();
    QCoro::Task<void> exportLeaveRecords();
    QCoro::Task<void> importLeaveRecords();
    QCoro::Task<void> clearLeaveRecords();
    QCoro::Task<void> exportDataSettings();
    QCoro::Task<void> importDataSettings();
    QCoro::Task<void> clearDataSettings();

private:
    struct KindClearTexts {
        QString title;
        QString question;
        QString backupPrefix;
        QString backupFailure;
        QString cleared;
        QString failure;
        bool refreshAllTabs = true; // refreshAllTabs before dataUpdated
    };
    // Asks, writes the kind's backup (`backup` reads what to keep and gives its encoder),
    // deletes every row with `remove`, then reloads and tells the tabs.
    QCoro::Task<void> _clearKind(KindClearTexts texts,
                                 QCoro::Task<std::function<QByteArray()>> (*backup)(StorageService&,
                                                                                    corvane::Clock),
                                 QCoro::Task<int> (*remove)(StorageService&));
    // Asks where to save under the suggested name ("导出已取消" when cancelled) and writes the
    // bytes, built off the user-interface thread. Gives the path written.
    QCoro::Task<std::optional<QString>>
    _saveExportFile(QString defaultName, std::function<QByteArray()> bytes, SaveFileOptions options = {});
};
