#include "widgets/system_management_tab.h"

#include "widgets/message_slot.h"
#include "widgets/system_management/account_management_tab.h"
#include "widgets/system_management/employee_management_tab.h"
#include "widgets/system_management/holiday_calendar_editor.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/system_data_management_sub_tab.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int messageMs = 3000;

} // namespace

SystemManagementTab::SystemManagementTab(TabServices services, QWidget* parent)
    // The scroll views are the sub-tabs' own; the frame has none.
    : TabPage(QStringLiteral("systemManagementTab"), nullptr, PageKeyMotion{}, parent)
    , _subTabBar(new QTabBar)
    , _views(new QStackedWidget)
    , _banner(new QLabel)
    , _lists(services.database)
{
    // Posted before the sub-tabs' loads, which the worker runs after it.
    _takeFirstStamp();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("系统管理"));
    title->setObjectName(QStringLiteral("systemManagementTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("font-size: 28px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    layout->addWidget(title);

    _subTabBar->setObjectName(QStringLiteral("systemSubTabBar"));
    _subTabBar->setExpanding(true);
    _subTabBar->setDrawBase(false);
    _subTabBar->setMaximumWidth(1200);
    for (const char* label : {"人员管理", "数据管理", "权限管理"})
        _subTabBar->addTab(QString::fromUtf8(label));
    _subTabBar->setStyleSheet(
        QStringLiteral("QTabBar::tab { color: %1; font-size: 15px; padding: 10px 24px; border: none;"
                       " border-bottom: 2px solid transparent; background: transparent; }"
                       " QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
            .arg(theme::css(theme::secondaryText), theme::css(theme::primary)));
    layout->addWidget(_subTabBar, 0, Qt::AlignHCenter);

    _employeeManagementTab = new EmployeeManagementTab(services);
    _systemDataManagementSubTab = new SystemDataManagementSubTab(services);
    _accountManagementTab = new AccountManagementTab(services);
    // Every sub-tab reports in the banner.
    connect(_employeeManagementTab, &EmployeeManagementTab::messageRequested, this,
            &SystemManagementTab::_showMessage);
    connect(_systemDataManagementSubTab, &SystemDataManagementSubTab::messageRequested, this,
            &SystemManagementTab::_showMessage);
    connect(_accountManagementTab, &AccountManagementTab::messageRequested, this,
            &SystemManagementTab::_showMessage);
    connect(_systemDataManagementSubTab, &TabPage::dataChanged, this, &TabPage::dataChanged);
    connect(_systemDataManagementSubTab, &SystemDataManagementSubTab::refreshAllTabsRequested, this,
            &SystemManagementTab::refreshAllTabs);
    // A staff change reaches the other tabs' employee lists at once, so that a new employee
    // can be registered without signing in again.
    connect(_employeeManagementTab, &EmployeeManagementTab::employeesChanged, this,
            [this] { emit dataChanged(); });
    _views->addWidget(_employeeManagementTab);
    _views->addWidget(_systemDataManagementSubTab);
    _views->addWidget(_accountManagementTab);
    layout->addWidget(_views, 1);
    connect(_subTabBar, &QTabBar::currentChanged, _views, &QStackedWidget::setCurrentIndex);
    connect(_subTabBar, &QTabBar::currentChanged, this, [this] { _reloadWhenStale(); });

    _banner->setObjectName(QStringLiteral("systemManagementBanner"));
    _banner->setTextFormat(Qt::PlainText);
    _banner->setWordWrap(true);
    auto* bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(16, 0, 16, 12);
    // The banner's place stays when it clears: the page above does not grow and move its rows.
    bannerRow->addWidget(new MessageSlot(_banner, _banner));
    layout->addLayout(bannerRow);
    _applyBanner();
}

void SystemManagementTab::_showMessage(const QString& text, bool isSuccess)
{
    _messageText = text;
    _messageIsSuccess = isSuccess;
    _applyBanner();
    // Every message starts its own timer and none is cancelled: a timer clears whatever
    // the banner shows when it fires.
    QTimer::singleShot(messageMs, this, [this] { _clearMessage(); });
}

void SystemManagementTab::_clearMessage()
{
    _messageText.clear();
    _applyBanner();
}

void SystemManagementTab::_applyBanner()
{
    _banner->setVisible(!_messageText.isEmpty());
    _banner->setText(_messageText);
    const QRgb colour = _messageIsSuccess ? theme::primary : theme::error;
    _banner->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px;"
                                          " padding: 10px 14px; color: %3; font-size: 14px; }")
                               .arg(theme::css(colour, 0.06), theme::css(colour, 0.35),
                                    theme::css(_messageIsSuccess ? theme::titleText : theme::error)));
}

void SystemManagementTab::refreshAllTabs()
{
    if (_employeeManagementTab)
        _employeeManagementTab->loadEmployees();
    if (_accountManagementTab)
        _accountManagementTab->loadAccounts();
    if (_systemDataManagementSubTab) {
        _systemDataManagementSubTab->loadSettings();
        _systemDataManagementSubTab->holidays().reload();
    }
}

void SystemManagementTab::tabShown()
{
    _reloadWhenStale();
}

QCoro::Task<void> SystemManagementTab::_takeFirstStamp()
{
    QPointer<SystemManagementTab> self(this);
    try {
        const corvane::ChangeStamp stamp = co_await _lists.stampBeforeRead();
        if (self)
            _lists.readAt(stamp);
    } catch (const std::exception&) {
        // no stamp: the first entry reads everything again
    }
    if (self)
        _firstStampPending = false;
}

QCoro::Task<void> SystemManagementTab::_reloadWhenStale()
{
    QPointer<SystemManagementTab> self(this);
    // An entry while the first loads are still on their way reads nothing twice: a second
    // read racing the first would show what it read over a change the clerk made meanwhile.
    if (_firstStampPending)
        co_return;
    std::optional<corvane::ChangeStamp> stamp;
    try {
        if (co_await _lists.isStale() && self)
            stamp = co_await _lists.stampBeforeRead();
    } catch (const std::exception&) {
        co_return; // the lists stay; each sub-tab's next operation meets the failure itself
    }
    if (!self || !stamp)
        co_return;
    refreshAllTabs();
    if (_systemDataManagementSubTab)
        _systemDataManagementSubTab->parentalLeave().reload();
    _lists.readAt(*stamp);
}

QScrollArea* SystemManagementTab::scrollArea() const
{
    SubTabPage* page = selectedSubTab();
    return page ? page->scrollArea() : nullptr;
}

namespace {

SubTabPage* selectedPage(int index, SubTabPage* staff, SubTabPage* data, SubTabPage* accounts)
{
    switch (index) {
    case 0:
        return staff;
    case 1:
        return data;
    case 2:
        return accounts;
    default:
        return nullptr;
    }
}

} // namespace

SubTabPage* SystemManagementTab::selectedSubTab() const
{
    return selectedPage(_subTabBar->currentIndex(), _employeeManagementTab.data(),
                        _systemDataManagementSubTab.data(), _accountManagementTab.data());
}

TabPage* SystemManagementTab::currentSubPage() const
{
    return selectedSubTab();
}
