#pragma once

#include "widgets/system_management/option_list_rules.h"
#include "widgets/system_management/sub_tab_page.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class DataFileActions;
class HolidayCalendarEditor;
class ParentalLeaveEditor;
class QGridLayout;
class QLabel;
class QPushButton;
class ShiftFlexDialog;
class WholeDataActions;

// The data sub-tab "数据管理": one scrolling page with the card "数据备份和恢复" (nine action
// cards that import, export and clear all data, the personnel and the leave records) and
// the card "数据设置" (the data-settings buttons and a card per setting that opens its
// dialog). The holiday calendar and the parental-leave entitlements have editors of their
// own; the whole-data actions and the three kinds' file actions are two classes. What the
// sub-tab and its parts have to say goes out as its signals: messageRequested for the
// banner, dataChanged for the other tabs, refreshAllTabsRequested for every sub-tab.
class SystemDataManagementSubTab final : public SubTabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemDataManagementSubTab)

public:
    explicit SystemDataManagementSubTab(TabServices services, QWidget* parent = nullptr);

    // Reloads the five lists and the weekly pattern; returns at once.
    void loadSettings();
    // Reloads the shift/flexible-work member list; returns at once.
    void loadShiftFlexMembers();

    QStringList shownList(system_management::OptionListKind kind) const { return _lists.value(kind); }
    const QList<system_management::WorkDayPair>& workDaySettings() const { return _workDaySettings; }
    const QStringList& shiftFlexMemberIds() const { return _shiftFlexMemberIds; }
    // While one exchange action runs the action cards refuse taps.
    bool isBusy() const;

    // The owners of the sub-tab's parts.
    HolidayCalendarEditor& holidays() const { return *_holidays; }
    ParentalLeaveEditor& parentalLeave() const { return *_parentalLeave; }
    WholeDataActions& wholeData() const { return *_wholeData; }
    DataFileActions& fileActions() const { return *_fileActions; }

signals:
    // A message for the banner.
    void messageRequested(const QString& text, bool isSuccess);
    // Every sub-tab's lists are to be read again.
    void refreshAllTabsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the list's editing dialog over the list as stored now (another program may have
    // changed it since the last load); completes once it is open.
    QCoro::Task<void> _showEditDialog(system_management::OptionListKind kind);
    QCoro::Task<void> _saveSettings(system_management::OptionListKind kind, QStringList list);

    // The cards of one section, laid out in three, two or one columns by the grid's width.
    struct CardGrid {
        QWidget* host = nullptr;
        QGridLayout* grid = nullptr;
        QList<QWidget*> cards;
        int columns = 0;
    };

    QCoro::Task<void> _loadSettings();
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

    // The working-pattern dialog; returns at once.
    void _showWorkDayDialog();
    // "放假调休设置" over the holiday editor; returns at once. When it closes the list is
    // reloaded.
    void _showHolidayDialog();
    QCoro::Task<void> _saveWorkDays(QList<system_management::WorkDayPair> pairs);

    // The members dialog over the list stored when it opens; completes when it has closed.
    QCoro::Task<void> _showShiftFlexDialog();
    // Stores the dialog's ids, tells the outcome and closes the dialog.
    QCoro::Task<void> _saveShiftFlexMembers(QStringList ids, QPointer<ShiftFlexDialog> dialog);

    TabServices _services;

    QMap<system_management::OptionListKind, QStringList> _lists;
    bool _readingListToEdit = false; // a second click meanwhile opens no second dialog
    QList<system_management::WorkDayPair> _workDaySettings;
    HolidayCalendarEditor* _holidays;
    ParentalLeaveEditor* _parentalLeave;
    WholeDataActions* _wholeData = nullptr;
    DataFileActions* _fileActions = nullptr;

    QStringList _shiftFlexMemberIds;
    bool _shiftFlexDialogOpening = false;

    CardGrid _actionGrid;
    CardGrid _settingGrid;
    QMap<QString, QLabel*> _counts;
};
