#pragma once

#include "models/user_account.h"
#include "widgets/system_management/sub_tab_page.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>

class AccountDialog;
class AccountTableModel;
class PasswordDialog;
class QLabel;
class QStackedWidget;
class QTableView;

// The accounts sub-tab "权限管理": the sign-in accounts in a sortable table, the add-account
// and change-password dialogs and the deletion, all through the authentication service.
class AccountManagementTab final : public SubTabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountManagementTab)

public:
    explicit AccountManagementTab(TabServices services, QWidget* parent = nullptr);

    // Reloads the accounts; returns at once.
    void loadAccounts();
    const QList<UserAccount>& shownAccounts() const { return _accounts; }

signals:
    // A message for the banner.
    void messageRequested(const QString& text, bool isSuccess);

private:
    void _buildLayout();
    void _applyState();
    QCoro::Task<void> _loadAccounts();
    void _sortAccounts(int columnIndex, bool ascending);
    void _addAccount();
    void _showAccountDialog();
    QCoro::Task<void> _createAccount(QPointer<AccountDialog> dialog);
    void _showPasswordDialog(const UserAccount& account);
    QCoro::Task<void> _changePassword(QPointer<PasswordDialog> dialog);
    QCoro::Task<void> _deleteAccount(UserAccount account);

    TabServices _services;

    QList<UserAccount> _accounts;
    bool _isLoading = false;
    int _sortColumnIndex = 0;
    bool _sortAscending = true;

    QStackedWidget* _states = nullptr; // loading, empty, table
    QTableView* _table = nullptr;
    AccountTableModel* _model = nullptr;
};
