/*
 * Shows the accounts in a table and runs the add, change-password and delete actions against the
 * account service. _accounts holds the list; sorting reorders it, and _applyState() copies it into
 * the table model and brings the visible page, table height and sort arrow in line. The service
 * calls are coroutines started from clicks and left to run on their own, so they hold guarded
 * pointers and test them after waiting. A successful creation and an answered deletion reload the
 * list, and outcomes are reported through messageRequested.
 */
#include "widgets/system_management/account_management_tab.h"
#include "widgets/badge_delegate.h"

#include "core/errors.h"
#include "core/text.h"
#include "services/auth_service.h"
#include "utils/dialog_await.h"
#include "widgets/busy_indicator.h"
#include "widgets/icons.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/account_dialogs.h"
#include "widgets/system_management/account_rules.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace system_management;

namespace {

constexpr int rowHeight = 48;

} // namespace

// The accounts as a read-only table; the type column is a tinted badge.
class AccountTableModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the whole list under a model reset, so the view drops its old indexes and asks for
    // the row count again.
    void setAccounts(QList<UserAccount> accounts)
    {
        beginResetModel();
        _accounts = std::move(accounts);
        endResetModel();
    }
    const QList<UserAccount>& accounts() const { return _accounts; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_accounts.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const headers[] = {"用户名", "账户类型", "创建时间", "最后登录", "操作"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 4)
            return {};
        return QString::fromUtf8(headers[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= _accounts.size())
            return {};
        const UserAccount& account = _accounts.at(index.row());
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case UsernameColumn:
                return account.username;
            case AccountTypeColumn:
                return accountTypeText(account.accountType);
            case CreateTimeColumn:
                return createTimeText(account);
            case LastLoginColumn:
                return lastLoginText(account);
            default:
                return {};
            }
        }
        // Supplies the badge's look: the text in the type's colour over the same colour at 0.12
        // opacity. Other columns return nothing for these roles and keep the view's defaults.
        if (index.column() == AccountTypeColumn) {
            if (role == Qt::ForegroundRole)
                return QColor::fromRgba(accountTypeColour(account.accountType));
            if (role == Qt::BackgroundRole)
                return theme::withOpacity(accountTypeColour(account.accountType), 0.12);
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
        }
        return {};
    }

private:
    QList<UserAccount> _accounts;
};

AccountManagementTab::AccountManagementTab(TabServices services, QWidget* parent)
    : SubTabPage(QStringLiteral("accountManagementTab"), 1.0, parent)
    , _services(std::move(services))
{
    // The widgets have to exist first: a QCoro coroutine starts running at the call, and
    // _loadAccounts() reaches _applyState(), which uses _states, _model and _table, before its
    // first wait.
    _buildLayout();
    loadAccounts();
}

void AccountManagementTab::loadAccounts()
{
    // Dropping the task doesn't stop it: a QCoro coroutine runs on after its Task is destroyed.
    // _loadAccounts() handles load errors itself, since no caller waits for them here.
    QCoro::Task<void> load = _loadAccounts();
    Q_UNUSED(load);
}

void AccountManagementTab::_buildLayout()
{
    _states = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusyIndicator, 0, Qt::AlignCenter);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("accountCard"));
    card->setStyleSheet(QStringLiteral("QFrame#accountCard { background: white; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("账户管理"));
    heading->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    header->addWidget(heading);
    header->addStretch(1);
    auto* add = new QPushButton(icons::icon(icons::Kind::PersonAdd, QColor::fromRgba(theme::primary), 18),
                                QStringLiteral("添加账户"));
    add->setObjectName(QStringLiteral("addAccountButton"));
    add->setStyleSheet(QStringLiteral("QPushButton#addAccountButton { background: transparent; color: %1;"
                                      " border: 1px solid %1; border-radius: 4px; padding: 6px 14px; }"
                                      " QPushButton#addAccountButton:hover { background: %2; }")
                           .arg(theme::css(theme::primary), theme::css(theme::primary, 0.08)));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { _addAccount(); });
    header->addWidget(add);
    layout->addLayout(header);

    // Page 0 is the empty notice and page 1 the table; _applyState() selects them by these
    // numbers, as it does with the loading page and the card in _states.
    auto* list = new QStackedWidget;
    list->setObjectName(QStringLiteral("accountList"));
    auto* empty = new QLabel(QStringLiteral("暂无账户数据"));
    empty->setObjectName(QStringLiteral("accountsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1; padding: 24px;").arg(theme::css(theme::secondaryText)));
    list->addWidget(empty);
    _model = new AccountTableModel(this);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("accountTable"));
    _table->setModel(_model);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(false);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(rowHeight);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->setStyleSheet(QStringLiteral("QTableView { background: white; border: none; }"
                                         " QTableView::item { padding: 0 8px; border-bottom: 1px solid %1; }"
                                         " QHeaderView::section { background: white; border: none;"
                                         " border-bottom: 1px solid %1; padding: 8px; font-weight: bold; }")
                              .arg(theme::css(theme::divider)));
    _table->setItemDelegateForColumn(AccountTypeColumn, new BadgeDelegate(_table));
    QHeaderView* columns = _table->horizontalHeader();
    // The order matters: the call without a section sets the mode of all columns, so coming second
    // it would undo the fixed actions column. The per-column call also needs the model to be set
    // already, since the sections come from it.
    columns->setSectionResizeMode(QHeaderView::Stretch);
    columns->setSectionResizeMode(AccountActionsColumn, QHeaderView::Fixed);
    columns->resizeSection(AccountActionsColumn, 100);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    // Clicking the current sort column flips its direction, and another column starts ascending:
    // from column 0 ascending, a click on 0 gives 0 descending, and a click on 2 then gives 2
    // ascending.
    connect(columns, &QHeaderView::sectionClicked, this, [this](int section) {
        // The header moves its sort arrow to the clicked section by itself, even to the actions
        // column; _applyState() puts it back on the current sort column.
        if (section >= AccountActionsColumn) {
            _applyState();
            return;
        }
        _sortAccounts(section, section == _sortColumnIndex ? !_sortAscending : true);
    });
    // The position in this list is the action number tested below: 0 changes the password, 1
    // deletes.
    auto* actions = new RowActionsDelegate({{QStringLiteral("修改密码"), theme::primary, icons::Kind::Key},
                                            {QStringLiteral("删除账户"), theme::error, icons::Kind::Delete}},
                                           iconButtonsPlacement, _table);
    // Both buttons need an administrator session, and delete also depends on the account through
    // canDeleteAccount(). The row is checked first because at() requires an index inside the list.
    actions->isEnabled = [this](int row, int action) {
        if (row >= _model->accounts().size())
            return false;
        return action == 0 ? _services.session->isAdmin()
                           : canDeleteAccount(_model->accounts().at(row), _services.session->isAdmin());
    };
    _table->setItemDelegateForColumn(AccountActionsColumn, actions);
    connect(actions, &RowActionsDelegate::actionTriggered, this, [this](int row, int action) {
        if (row < 0 || row >= _model->accounts().size())
            return;
        // Copied, not referenced: a reload replaces the model's list, and the account is still
        // needed while the confirmation question is open.
        const UserAccount account = _model->accounts().at(row);
        if (action == 0) {
            _showPasswordDialog(account);
        } else {
            QCoro::Task<void> remove = _deleteAccount(account);
            Q_UNUSED(remove);
        }
    });
    list->addWidget(_table);
    layout->addWidget(list);

    _states->addWidget(loading);
    _states->addWidget(card);
    column()->addWidget(_states);
    column()->addStretch(1);
}

// Brings the widgets in line with _isLoading, _accounts and the sort fields, and has to be called
// after any of them changes. During a reload the old rows stay in the model behind the loading
// page.
void AccountManagementTab::_applyState()
{
    _states->setCurrentIndex(_isLoading ? 0 : 1);
    _model->setAccounts(_accounts);
    auto* list = qobject_cast<QStackedWidget*>(_table->parentWidget());
    if (list)
        list->setCurrentIndex(_accounts.isEmpty() ? 0 : 1);
    // The header's height, rowHeight for each account and 2 more pixels: three accounts give the
    // header's height plus 146. The table has no vertical scroll bar, so it must be tall enough
    // for its rows.
    _table->setFixedHeight(_table->horizontalHeader()->sizeHint().height() +
                           int(_accounts.size()) * rowHeight + 2);
    // This only sets the arrow. Sorting isn't enabled on the view, so the rows stay in the order
    // sortAccounts() gave them.
    _table->horizontalHeader()->setSortIndicator(_sortColumnIndex,
                                                 _sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Success replaces the list and returns to sorting by user name, ascending, whatever column was
// chosen before. Failure keeps the earlier rows and order and reports the error; both then leave
// the loading page.
QCoro::Task<void> AccountManagementTab::_loadAccounts()
{
    QPointer<AccountManagementTab> self(this);
    _isLoading = true;
    _applyState();
    try {
        QList<UserAccount> loaded = co_await _services.accounts->getAllAccounts();
        // The tab may have been destroyed during the wait, so self is tested before any member is
        // touched. The handler below repeats the test because the wait can also end in an
        // exception.
        if (!self)
            co_return;
        _accounts = std::move(loaded);
        _sortAccounts(0, true);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        emit messageRequested(QStringLiteral("加载账户列表失败") + corvane::errorText(error), false);
    }
    _isLoading = false;
    _applyState();
}

void AccountManagementTab::_sortAccounts(int columnIndex, bool ascending)
{
    _sortColumnIndex = columnIndex;
    _sortAscending = ascending;
    sortAccounts(_accounts, columnIndex, ascending);
    _applyState();
}

void AccountManagementTab::_addAccount()
{
    _showAccountDialog();
}

void AccountManagementTab::_showAccountDialog()
{
    auto* dialog = new AccountDialog(this);
    // The click handler holds a guarded pointer because the dialog can be gone before the creation
    // it started has finished.
    QPointer<AccountDialog> guarded(dialog);
    connect(dialog->createButton(), &QPushButton::clicked, this, [this, guarded] {
        QCoro::Task<void> create = _createAccount(guarded);
        Q_UNUSED(create);
    });
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

QCoro::Task<void> AccountManagementTab::_createAccount(QPointer<AccountDialog> dialog)
{
    QPointer<AccountManagementTab> self(this);
    // A disabled button marks a creation already running, so a second start ends here.
    if (!dialog || !dialog->createButton()->isEnabled())
        co_return;
    // Only the name is trimmed; the password goes on exactly as typed, spaces included.
    const QString username = corvane::trimText(dialog->username());
    const QString password = dialog->password();
    if (const std::optional<QString> refused = checkNewAccount(username, password, dialog->confirmation())) {
        emit messageRequested(*refused, false);
        co_return;
    }
    // Disabled only after the checks, so refused input leaves the button usable for another try.
    dialog->createButton()->setEnabled(false);
    try {
        const bool created =
            co_await _services.accounts->createAccount(username, password, dialog->accountType());
        if (!self)
            co_return;
        if (created) {
            emit messageRequested(QStringLiteral("账户创建成功"), true);
            if (dialog)
                dialog->accept();
            loadAccounts();
        } else {
            emit messageRequested(QStringLiteral("创建失败用户名已存在请更换用户名"), false);
        }
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("操作失败") + corvane::errorText(error), false);
    }
    // Ends the lock after a creation, a taken name or an exception alike. A destroyed tab takes
    // its child dialog with it, and the guarded pointer is then null.
    if (dialog)
        dialog->createButton()->setEnabled(true);
}

void AccountManagementTab::_showPasswordDialog(const UserAccount& account)
{
    auto* dialog = new PasswordDialog(account.username, this);
    QPointer<PasswordDialog> guarded(dialog);
    connect(dialog->saveButton(), &QPushButton::clicked, this, [this, guarded] {
        QCoro::Task<void> change = _changePassword(guarded);
        Q_UNUSED(change);
    });
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

// Runs its steps in turn, each only if the ones before allow it: the local password check, the
// comparison with the current password, the pair check, the password change and last the security
// pair. A half-filled pair is therefore refused before anything is stored, but reported only once
// the new password is known to differ.
QCoro::Task<void> AccountManagementTab::_changePassword(QPointer<PasswordDialog> dialog)
{
    QPointer<AccountManagementTab> self(this);
    if (!dialog || !dialog->saveButton()->isEnabled())
        co_return;
    const QString username = dialog->username();
    const QString password = dialog->password();
    if (const std::optional<QString> refused = checkNewPassword(password, dialog->confirmation())) {
        emit messageRequested(*refused, false);
        co_return;
    }
    const QString question = corvane::trimText(dialog->question());
    const QString answer = corvane::trimText(dialog->answer());
    dialog->saveButton()->setEnabled(false);
    // The tab may go while the change runs; the accounts stay.
    AuthService& accounts = *_services.accounts;
    try {
        const bool same = co_await accounts.isSamePassword(username, password);
        if (!self)
            co_return;
        if (same) {
            emit messageRequested(QStringLiteral("新密码与原密码相同无需修改"), false);
        } else if (const std::optional<QString> half = checkSecurityPair(question, answer)) {
            emit messageRequested(*half, false);
        } else if (!co_await accounts.changePassword(username, password)) {
            if (self)
                emit messageRequested(QStringLiteral("密码修改失败，请重试"), false);
        } else if (!question.isEmpty() && !co_await accounts.updateSecurityInfo(username, question, answer)) {
            // Once the password change has been started, a destroyed tab no longer ends the
            // sequence: a filled pair is still sent and only the messages are dropped.
            if (self)
                emit messageRequested(QStringLiteral("更新安全问题失败，请稍后重试"), false);
        } else if (self) {
            // Also reached with both security fields empty: the pair check passes and the empty
            // question skips updateSecurityInfo().
            emit messageRequested(QStringLiteral("密码修改成功"), true);
            if (dialog)
                dialog->accept();
        }
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("修改失败") + corvane::errorText(error), false);
    }
    if (dialog)
        dialog->saveButton()->setEnabled(true);
}

// Takes the account by value, so the coroutine keeps its own copy after the click handler's local
// variable has gone.
QCoro::Task<void> AccountManagementTab::_deleteAccount(UserAccount account)
{
    QPointer<AccountManagementTab> self(this);
    const std::optional<bool> yes =
        co_await askYesNo(this, QStringLiteral("确认删除"),
                          QStringLiteral("确定要删除账户 ") + account.username + QStringLiteral(" 吗"),
                          QStringLiteral("确定"), theme::error);
    // An optional without a value also differs from true, so a no and a missing answer both stop
    // here.
    if (!self || yes != true)
        co_return;
    try {
        const bool removed = co_await _services.accounts->deleteAccount(_services.session, account.id);
        if (!self)
            co_return;
        if (removed) {
            emit messageRequested(QStringLiteral("账户删除成功"), true);
        } else {
            // The id's first account is the built-in administrator (a shared id, or a list
            // loaded before an import): nothing was removed.
            emit messageRequested(QStringLiteral("删除失败") + QStringLiteral("内置管理员账户不能删除"),
                                  false);
        }
        // Runs after a refusal too, since the shown list may be out of date; an exception skips it
        // and leaves the rows as they were.
        loadAccounts();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("删除失败") + corvane::errorText(error), false);
    }
}
