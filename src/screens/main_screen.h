#pragma once

#include "services/session.h"

#include "models/leave_record.h"

#include "widgets/icons.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class DataQueryTab;
class LeaveRegistrationTab;
class MainAppBar;
class MainTabBar;
class PageKeyFilter;
class QStackedWidget;
class SystemManagementTab;
class TabPage;

// The page of "/main": the tabs the signed-in account may use, built once and kept alive
// while the page is shown, and every notice that passes between them.
class MainScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainScreen)

public:
    explicit MainScreen(TabServices services, QWidget* parent = nullptr);
    ~MainScreen() override;

    bool tabsReady() const { return _tabsReady; }
    QString currentUserName() const { return _currentUserName; }
    bool isAdmin() const { return _isAdmin; }

private:
    QCoro::Task<void> _initializeTabController();
    QCoro::Task<void> _loadCurrentUser();
    // Builds the tab bar and the tab area with the tabs the account may use.
    void _buildTabs();
    // Puts a tab at the end of the bar and of the area and connects its notices.
    template <typename Tab> Tab* _addTab(Tab* tab, icons::Kind icon, const QString& title);
    void _onTabChanged(int index);
    void _handleDataUpdated();
    QCoro::Task<void> _handleEditRecord(LeaveRecord record);
    void _scheduleEdit(LeaveRecord record, int attempt);

    // App bar actions.
    void _showHelpDialog();
    QCoro::Task<void> _checkNewVersion();
    QCoro::Task<void> _maybeAutoCheckNewVersionWeekly();
    QCoro::Task<void> _handleLogout();

    // Page keys: each routes its key to the visible tab.
    void _handleGlobalKeyEvent(int key);
    void _handleGlobalPageUp();
    void _handleGlobalPageDown();
    void _handleGlobalHome();
    void _handleGlobalEnd();
    // The visible tab, or null before the tabs are built.
    TabPage* _currentTab() const;

    // Tab selection: the selected and the previous index.
    int _selectedIndex = 0;
    int _previousIndex = 0;
    TabServices _services;
    QString _currentUserName;
    bool _isAdmin = false;
    bool _canRegister = false;
    bool _canQuery = true;
    bool _canManage = false;
    bool _tabsReady = false;

    // The tabs in the order of the tab bar; a tab's index is its position here.
    QList<QPointer<TabPage>> _tabs;
    // The tabs that notices are carried to: null while the tab does not exist.
    QPointer<LeaveRegistrationTab> _registrationTab;
    QPointer<DataQueryTab> _dataQueryTab;
    QPointer<SystemManagementTab> _systemManagementTab;

    MainAppBar* _appBar;
    // The body under the app bar: the tab bar and the tab area. Page keys pressed alone
    // while the focus lies inside it are consumed.
    QWidget* _rootWidget;
    PageKeyFilter* _pageKeyFilter = nullptr;
    QStackedWidget* _tabBarArea;
    QStackedWidget* _tabViewArea;
    MainTabBar* _tabBar = nullptr;
    QStackedWidget* _tabStack = nullptr;
};
