#pragma once

#include "core/json.h"
#include "models/employee.h"
#include "models/parental_leave_info.h"
#include "widgets/system_management/option_list_rules.h"
#include "widgets/system_management/parental_leave_rules.h"
#include "widgets/system_management/sub_tab_page.h"
#include "widgets/system_management/system_management_services.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class HolidayDialog;
class ParentalLeaveDialog;
class QGridLayout;
class QLabel;
class QPushButton;

// The data sub-tab "数据管理": one scrolling page with the card "数据备份和恢复" (nine action
// cards that import, export and clear all data, the personnel and the leave records) and
// the card "数据设置" (the data-settings buttons and a card per setting that opens its
// dialog). While one exchange action runs (`_isBusy`) the action cards refuse taps.
class SystemDataManagementSubTab final : public SubTabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemDataManagementSubTab)

public:
    SystemDataManagementSubTab(std::function<void(const QString&, bool)> onShowMessage,
                               std::function<void()> onDataUpdated, std::function<void()> onRefreshAllTabs,
                               SystemManagementServices services, QWidget* parent = nullptr);

    // Reloads the five lists and the weekly pattern; returns at once.
    void loadSettings();
    // Reloads the holiday calendar; returns at once.
    void loadHolidayRecords();
    // Reloads the parental-leave entitlements; returns at once.
    void loadParentalLeaveInfos();
    // Opens the parental-leave dialog "育儿假信息设置" and returns at once.
    void showParentalLeaveDialog();
    // Reloads the shift/flexible-work member list; returns at once.
    void loadShiftFlexMembers();

    QStringList shownList(system_management::OptionListKind kind) const { return _lists.value(kind); }
    const QList<system_management::WorkDayPair>& workDaySettings() const { return _workDaySettings; }
    const corvane::Json& holidayRecords() const { return _holidayRecords; }
    const QList<ParentalLeaveInfo>& parentalLeaveInfos() const { return _parentalLeaveInfos; }
    bool isBusy() const { return _isBusy; }
    const QStringList& shiftFlexMemberIds() const { return _shiftFlexMemberIds; }

    // The whole-data actions of the first row of action cards.
    QCoro::Task<void> _importData();
    QCoro::Task<void> _exportData();
    QCoro::Task<void> _clearData();

    // The personnel file's actions and the leave-record file's actions.
    QCoro::Task<void> _exportPersonnelInfo();
    QCoro::Task<void> _importPersonnelInfo();
    QCoro::Task<void> _clearEmployees();
    QCoro::Task<void> _exportLeaveRecords();
    QCoro::Task<void> _importLeaveRecords();
    QCoro::Task<void> _clearLeaveRecords();
    QCoro::Task<void> _exportDataSettings();
    QCoro::Task<void> _importDataSettings();
    QCoro::Task<void> _clearDataSettings();

    // The holiday dialog and the working-pattern dialog; both return at once.
    void _showHolidayDialog();
    void _showWorkDayDialog();
    QCoro::Task<void> _saveHolidayChanges();
    QCoro::Task<void> _saveWorkDays(QList<system_management::WorkDayPair> pairs);
    // Recounts the current year's leave records; false (with the banner's message) on failure.
    QCoro::Task<bool> _recalculateCurrentYearLeaveRecords();

    // The members dialog over the list stored when it opens; completes when it has closed.
    QCoro::Task<void> _showShiftFlexDialog();
    QCoro::Task<void> _saveShiftFlexMembers(QStringList ids);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class HolidayDialog;
    friend class ParentalLeaveDialog;

    // Opens the list's editing dialog and returns without waiting for it to close.
    void _showEditDialog(system_management::OptionListKind kind);
    QCoro::Task<void> _saveSettings(system_management::OptionListKind kind, QStringList list);

    // The cards of one section, laid out in three, two or one columns by the grid's width.
    struct CardGrid {
        QWidget* host = nullptr;
        QGridLayout* grid = nullptr;
        QList<QWidget*> cards;
        int columns = 0;
    };

    QCoro::Task<void> _loadSettings();
    QCoro::Task<void> _loadHolidayRecords();
    QCoro::Task<void> _loadShiftFlexMembers();
    QWidget* _buildDataManagementSection();
    QWidget* _buildSystemSettingsSection();
    QPushButton* _buildActionCard(const QString& name, const QString& title, const QString& description,
                                  int kind, int row, std::function<void()> action);
    QPushButton* _buildSettingCard(const QString& name, const QString& title, int icon, quint32 colour,
                                   std::function<void()> open);
    QWidget* _buildCardGrid(CardGrid& grid);
    void _applyCounts();
    void _layOutGrid(CardGrid& grid);
    // Runs an exchange action unless one is running.
    void _runUnlessBusy(const std::function<void()>& action);
    void _setBusy(bool busy);
    // Writes the backup of a kind before its clear: the bytes (encoded off the user-interface
    // thread) under the prefix and extension in the backup folder. Gives the path.
    QCoro::Task<QString> _writeAutomaticBackup(QString prefix, QString extension,
                                               std::function<QByteArray()> bytes);
    // The clear of a kind whose backup failed: console line and banner; nothing is deleted.
    void _refuseClear(const QString& consolePrefix, const QString& error);
    struct KindClearTexts {
        QString title;
        QString question;
        QString backupPrefix;
        QString backupFailure;
        QString cleared;
        QString failure;
        bool refreshAllTabs = true; // onRefreshAllTabs before onDataUpdated
    };
    // Asks, writes the kind's backup (`backup` reads what to keep and gives its encoder),
    // deletes every row with `remove`, then reloads and tells the tabs.
    QCoro::Task<void> _clearKind(KindClearTexts texts, QCoro::Task<std::function<QByteArray()>> (*backup)(),
                                 QCoro::Task<int> (*remove)());
    // The file to import, none when cancelled; a chooser that fails shows "导入失败" + its error.
    QCoro::Task<std::optional<QString>> _chooseImportFile(QString title, QString extension);
    // Asks where to save under the suggested name ("导出已取消" when cancelled) and writes the
    // bytes, built off the user-interface thread. Gives the path written.
    QCoro::Task<std::optional<QString>>
    _saveExportFile(QString defaultName, std::function<QByteArray()> bytes, SaveFileOptions options = {});
    QCoro::Task<void> _restoreWithChoice(QByteArray file, QString duplicates);
    void _afterWholeDataChange();
    void _scheduleHolidayErrorClear();

    // The parental-leave entitlements: loaded (ids given, expired entries switched off and
    // stored again), edited in place by the dialog, stored by its "保存".
    QCoro::Task<void> _loadParentalLeaveInfos();
    QCoro::Task<void> _loadEmployeesForDialog();
    void _showParentalLeaveDialog();
    QCoro::Task<void> _saveParentalLeaveChanges();

    std::function<void(const QString&, bool)> onShowMessage;
    std::function<void()> onDataUpdated;
    std::function<void()> onRefreshAllTabs;
    SystemManagementServices _services;

    bool _isBusy = false;
    QMap<system_management::OptionListKind, QStringList> _lists;
    QList<system_management::WorkDayPair> _workDaySettings;

    // The holiday calendar and the holiday dialog's fields, which outlive the dialog.
    corvane::Json _holidayRecords = corvane::Json::array();
    QString _holidayStartDate;
    QString _holidayEndDate;
    QString _selectedHolidayType = QStringLiteral("工作日");
    bool _holidayYearFilterOn = true;
    int _holidayFilterYear = 0;
    std::optional<QString> _holidayErrorText;
    QPointer<HolidayDialog> _holidayDialog;

    // The parental-leave entitlements and the dialog's fields, which outlive the dialog.
    QList<ParentalLeaveInfo> _parentalLeaveInfos;
    system_management::ParentalForm _parentalForm;
    std::optional<QString> _editingParentalId;
    bool _showActiveParentalOnly = false;
    QString _parentalErrorText;
    // The employees the dialog offers: read once, when the sub-tab starts.
    QList<Employee> _employeesForDialog;
    QPointer<ParentalLeaveDialog> _parentalDialog;

    QStringList _shiftFlexMemberIds;
    bool _shiftFlexDialogOpening = false;

    CardGrid _actionGrid;
    CardGrid _settingGrid;
    QMap<QString, QLabel*> _counts;
};
