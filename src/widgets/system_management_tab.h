#pragma once

#include "services/copy_freshness.h"
#include "widgets/tab_page.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QPointer>

class AccountManagementTab;
class EmployeeManagementTab;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class SubTabPage;
class SystemDataManagementSubTab;

// The administrators' tab "系统管理": the title, the bar of the sub-tabs 人员管理, 数据管理 and
// 权限管理, the selected sub-tab's page and the banner every sub-tab reports in. It emits
// dataChanged after the data sub-tab changed data that other tabs show. All three
// sub-tabs are built at once and live as long as the tab.
class SystemManagementTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemManagementTab)

public:
    explicit SystemManagementTab(TabServices services, QWidget* parent = nullptr);

    // The selected sub-tab's scrolling page.
    QScrollArea* scrollArea() const;

    QString messageText() const { return _messageText; }
    bool messageIsSuccess() const { return _messageIsSuccess; }

    // Reloads the employees, the accounts, the data sub-tab's lists and holiday records.
    void refreshAllTabs();

    // Selected: what another desk changed since the sub-tabs read it is read again.
    void tabShown() override;

protected:
    // The page keys go to the selected sub-tab.
    TabPage* currentSubPage() const override;

private:
    // Tests show a banner message through this probe.
    friend class SystemManagementTabProbe;

    // The banner: shows at once, and a timer of its own clears whatever shows 3 s later.
    void _showMessage(const QString& text, bool isSuccess);
    // What the message's timer does when it fires.
    void _clearMessage();
    void _applyBanner();
    SubTabPage* selectedSubTab() const;
    // The stamp the sub-tabs' first loads are current at, taken before they start.
    QCoro::Task<void> _takeFirstStamp();
    // Reloads every sub-tab's lists, the entitlements included, when another desk has
    // committed since they were read.
    QCoro::Task<void> _reloadWhenStale();

    QString _messageText;
    bool _messageIsSuccess = false;

    QTabBar* _subTabBar;
    QStackedWidget* _views;
    QLabel* _banner;
    QPointer<EmployeeManagementTab> _employeeManagementTab;
    QPointer<SystemDataManagementSubTab> _systemDataManagementSubTab;
    QPointer<AccountManagementTab> _accountManagementTab;
    CopyFreshness _lists;
    // The first stamp is on its way: the sub-tabs' first loads, queued after it, are current.
    bool _firstStampPending = true;
};
