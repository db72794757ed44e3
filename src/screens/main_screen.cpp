/*
 * Builds the signed-in page in two stages and then carries notices between its tabs. The
 * constructor shows loading pages and starts a coroutine that asks for the account's rights; the
 * tabs are built from the answer and laid over the loading pages. The tab bar, the tab stack and
 * the tab list share one index, on which selection and page keys rely. Edit requests, record
 * changes and data changes come up as signals from a tab and go to the tabs concerned. After a
 * wait, a coroutine checks that the screen is still mounted before it touches members.
 */
#include "screens/main_screen.h"

#include "core/console.h"
#include "core/errors.h"
#include "screens/main_app_bar.h"
#include "screens/main_tab_bar.h"
#include "screens/page_frame.h"
#include "screens/page_key_filter.h"
#include "services/auth_service.h"
#include "utils/next_frame.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query_tab.h"
#include "widgets/leave_registration_tab.h"
#include "widgets/snack_bar_host.h"
#include "widgets/system_management_tab.h"
#include "widgets/theme.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

MainScreen::MainScreen(TabServices services, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
    , _appBar(new MainAppBar)
    , _rootWidget(new QWidget)
    , _tabBarArea(new QStackedWidget)
    , _tabViewArea(new QStackedWidget)
{
    setObjectName(QStringLiteral("mainScreen"));
    auto* screenLayout = new QVBoxLayout(this);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->setSpacing(0);
    screenLayout->addWidget(_appBar);
    connect(_appBar, &MainAppBar::helpClicked, this, &MainScreen::_showHelpDialog);
    // The method returns a task, which the lambda drops: logout runs on by itself.
    connect(_appBar, &MainAppBar::logoutClicked, this, [this] { _handleLogout(); });

    _rootWidget->setObjectName(QStringLiteral("MainScreenRoot"));
    // A click on an empty part of the body puts the focus inside it, where the page keys are
    // handled.
    _rootWidget->setFocusPolicy(Qt::ClickFocus);
    screenLayout->addWidget(_rootWidget, 1);
    auto* layout = new QVBoxLayout(_rootWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Until the tabs are known: a blue bar with a white progress indicator, and one in the tab area.
    auto* loadingBar = new QFrame;
    loadingBar->setObjectName(QStringLiteral("tabBarLoading"));
    loadingBar->setStyleSheet(
        QStringLiteral("QFrame#tabBarLoading { background: %1; }").arg(theme::css(theme::primary)));
    auto* loadingLayout = new QHBoxLayout(loadingBar);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(new BusyIndicator(24, 3, Qt::white), 0, Qt::AlignCenter);
    // The same height as a tab, 45 pixels plus its bottom line of 3, so nothing shifts when the
    // tabs replace the loading bar.
    _tabBarArea->setFixedHeight(48);
    _tabBarArea->addWidget(loadingBar);
    layout->addWidget(_tabBarArea);

    auto* loadingView = new QWidget;
    auto* loadingViewLayout = new QVBoxLayout(loadingView);
    loadingViewLayout->addWidget(new BusyIndicator(36, 4), 0, Qt::AlignCenter);
    _tabViewArea->addWidget(loadingView);
    layout->addWidget(_tabViewArea, 1);

    // A QCoro task runs at once up to its first real wait, so both stacks must exist before this
    // call.
    _initializeTabController();
    _pageKeyFilter = new PageKeyFilter(this, _rootWidget, [this](int key) { _handleGlobalKeyEvent(key); });
    // The weekly check starts once the screen has been drawn, and nobody waits for it.
    afterNextFrame(this, [this] { _maybeAutoCheckNewVersionWeekly(); });
}

MainScreen::~MainScreen() = default;

// If the rights cannot be read, canRegister stays false: the screen still opens, only without the
// registration tab.
QCoro::Task<void> MainScreen::_initializeTabController()
{
    // The screen can be destroyed during a wait; the pointer then turns null, while a plain "this"
    // would dangle.
    QPointer<MainScreen> self(this);
    bool canRegister = false;
    try {
        canRegister = co_await _services.accounts->canRegisterLeave(_services.session);
    } catch (const std::exception& error) {
        corvane::consoleLine(QStringLiteral("读取权限失败：") + corvane::errorText(error));
    }
    if (!PageFrame::isMounted(self))
        co_return;
    _canRegister = canRegister;
    _canQuery = true;
    _canManage = _services.session->isAdmin();
    corvane::consoleLine(QStringLiteral("权限状态: canRegister=") + flagText(_canRegister) +
                         QStringLiteral(", canQuery=") + flagText(_canQuery) +
                         QStringLiteral(", canManage=") + flagText(_canManage));
    const int count = qMax(1, 1 + (_canRegister ? 1 : 0) + (_canManage ? 1 : 0));
    corvane::consoleLine(QStringLiteral("计算得到的标签页数量: ") + QString::number(count));

    _selectedIndex = 0;
    _previousIndex = 0;
    _tabsReady = true;
    _buildTabs();
    corvane::consoleLine(QStringLiteral("TabController 长度设置为: ") + QString::number(_tabBar->count()));
    // Connected only after the tabs are built, because QTabBar already emits currentChanged when
    // its first tab is added. The first tab therefore gets no tabShown call at the start.
    connect(_tabBar, &QTabBar::currentChanged, this, &MainScreen::_onTabChanged);

    // Let the events already queued run first, then read who is signed in.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The sleep is another wait, so the earlier check no longer holds.
    if (!PageFrame::isMounted(self))
        co_return;
    _loadCurrentUser();
}

// Nothing is awaited here, so the work is finished when the call returns.
QCoro::Task<void> MainScreen::_loadCurrentUser()
{
    _currentUserName = _services.session->currentUser().value_or(QStringLiteral("未知用户"));
    _isAdmin = _services.session->isAdmin();
    _appBar->setUser(_currentUserName, _isAdmin);
    co_return;
}

// Needs the rights to be set first, since they decide the indexes: with all rights registration is
// 0, query 1 and management 2, but without registration the query tab moves to 0.
void MainScreen::_buildTabs()
{
    _tabBar = new MainTabBar;
    _tabStack = new QStackedWidget;
    _tabStack->setObjectName(QStringLiteral("mainTabStack"));

    // The tabs in their order; a new tab is one more line here. The registration tab finds
    // the parental-leave editor that the data sub-tab puts in their shared slot.
    const ParentalLeaveLink parentalLeave = std::make_shared<QPointer<ParentalLeaveEditor>>();
    // A copy, so the shared slot reaches this screen's tabs and leaves _services unchanged.
    TabServices tabs = _services;
    tabs.parentalLeave = parentalLeave;
    if (_canRegister)
        _registrationTab =
            _addTab(new LeaveRegistrationTab(tabs), icons::Kind::EditNote, QStringLiteral("请休假登记"));
    _dataQueryTab = _addTab(new DataQueryTab(tabs), icons::Kind::Search, QStringLiteral("数据查询"));
    if (_canManage)
        _systemManagementTab =
            _addTab(new SystemManagementTab(tabs), icons::Kind::Settings, QStringLiteral("系统管理"));

    _tabBar->setCurrentIndex(0);
    _tabBarArea->addWidget(_tabBar);
    // Adding a page to a stack that already has one does not show it; the loading page stays in
    // front until this switch.
    _tabBarArea->setCurrentWidget(_tabBar);
    corvane::consoleLine(QStringLiteral("_buildTabBar 标签数量: ") + QString::number(_tabBar->count()));
    _tabStack->setCurrentIndex(0);
    _tabViewArea->addWidget(_tabStack);
    _tabViewArea->setCurrentWidget(_tabStack);
    corvane::consoleLine(QStringLiteral("_buildTabBarView 标签数量: ") + QString::number(_tabStack->count()));
}

// Bar, stack and list must grow together, or an index would name different tabs in them. The tab
// comes back in its own type for the typed members.
template <typename Tab> Tab* MainScreen::_addTab(Tab* tab, icons::Kind icon, const QString& title)
{
    _tabBar->addIconTab(icons::icon(icon, Qt::white, 20), title);
    _tabStack->addWidget(tab);
    _tabs.append(tab);
    connect(tab, &TabPage::editRecordRequested, this,
            [this](const LeaveRecord& record) { _handleEditRecord(record); });
    // The registration tab is looked up when the signal arrives, not now: its member is set only
    // after this method returns, and stays null without the right.
    connect(tab, &TabPage::todayRecordsChanged, this, [this] {
        if (_registrationTab)
            _registrationTab->refreshTodayRecords();
    });
    connect(tab, &TabPage::dataChanged, this, &MainScreen::_handleDataUpdated);
    return tab;
}

// Going from tab 0 to tab 2 stores 0 as previous and 2 as selected, shows page 2, then calls
// tabShown on tab 2 and tabHidden on tab 0. QTabBar reports -1 when no tab is current, which is
// ignored.
void MainScreen::_onTabChanged(int index)
{
    if (!PageFrame::isMounted(this) || index < 0)
        return;
    _previousIndex = _selectedIndex;
    _selectedIndex = index;
    _tabStack->setCurrentIndex(index);
    // The selected tab's entry action comes before the left tab's exit action.
    try {
        // value() gives a null pointer for an index outside the list, so no range check is needed.
        if (TabPage* selected = _tabs.value(_selectedIndex))
            selected->tabShown();
        if (_previousIndex != _selectedIndex) {
            if (TabPage* left = _tabs.value(_previousIndex))
                left->tabHidden();
        }
    } catch (...) {
        // a tab change never fails
    }
}

// The sender is not left out: a query tab that reports a change is refreshed too.
void MainScreen::_handleDataUpdated()
{
    if (_registrationTab)
        _registrationTab->refreshDropdownData();
    if (_dataQueryTab)
        _dataQueryTab->refreshData();
}

// The record is taken by value because the coroutine outlives the signal that passed it by
// reference.
QCoro::Task<void> MainScreen::_handleEditRecord(LeaveRecord record)
{
    QPointer<MainScreen> self(this);
    bool allowed = false;
    try {
        // Asked afresh, as _canRegister only tells what held when the tabs were built. A failed
        // read counts as a refusal.
        allowed = co_await _services.accounts->canRegisterLeave(_services.session);
    } catch (const std::exception& error) {
        corvane::consoleLine(QStringLiteral("读取权限失败：") + corvane::errorText(error));
    }
    if (!PageFrame::isMounted(self))
        co_return;
    if (!allowed) {
        showSnackBar(this, QStringLiteral("您没有编辑权限"), SnackStyle::Error, 4000);
        co_return;
    }
    // The registration tab, when there is one, is added first and so has index 0.
    if (_tabBar)
        _tabBar->setCurrentIndex(0);
    afterNextFrame(this, [this, record] { _scheduleEdit(record, 0); });
}

// Looks for the tab at attempts 0 to 5, one frame apart: six looks and five waits before the
// warning.
void MainScreen::_scheduleEdit(LeaveRecord record, int attempt)
{
    if (_registrationTab) {
        _registrationTab->editLeaveRecord(record);
        return;
    }
    if (attempt < 5) {
        afterNextFrame(this, [this, record, attempt] { _scheduleEdit(record, attempt + 1); });
        return;
    }
    showSnackBar(this, QStringLiteral("登记页尚未就绪，请稍后重试"), SnackStyle::Warning, 4000);
}
