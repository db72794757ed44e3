#pragma once

#include "core/json.h"
#include "widgets/system_management/option_list_rules.h"
#include "widgets/system_management/sub_tab_page.h"
#include "widgets/system_management/system_management_services.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;

// The data sub-tab "数据管理": one scrolling page whose "数据设置" card holds a card per
// reference list (with its size) that opens the list's editing dialog.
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
    // The parental-leave dialog has no entry here yet: nothing opens.
    void showParentalLeaveDialog();

    QStringList shownList(system_management::OptionListKind kind) const { return _lists.value(kind); }
    const QList<system_management::WorkDayPair>& workDaySettings() const { return _workDaySettings; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the list's editing dialog and returns without waiting for it to close.
    void _showEditDialog(system_management::OptionListKind kind);
    QCoro::Task<void> _saveSettings(system_management::OptionListKind kind, QStringList list);
    QCoro::Task<void> _loadSettings();
    QCoro::Task<void> _loadHolidayRecords();
    QWidget* _buildSystemSettingsSection();
    QPushButton* _buildSettingCard(system_management::OptionListKind kind);
    void _applyCounts();
    void _layOutGrid();

    std::function<void(const QString&, bool)> onShowMessage;
    std::function<void()> onDataUpdated;
    std::function<void()> onRefreshAllTabs;
    SystemManagementServices _services;

    QMap<system_management::OptionListKind, QStringList> _lists;
    QList<system_management::WorkDayPair> _workDaySettings;
    corvane::Json _holidayRecords = corvane::Json::array();

    QGridLayout* _grid = nullptr;
    QWidget* _gridHost = nullptr;
    QList<QPushButton*> _cards;
    QMap<system_management::OptionListKind, QLabel*> _counts;
    int _gridColumns = 0;
};
