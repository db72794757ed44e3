#include "widgets/system_management/employee_management_tab.h"

#include "core/errors.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/form_field.h"
#include "widgets/icons.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/employee_list_rules.h"
#include "widgets/system_management/employee_table_model.h"
#include "widgets/theme.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace system_management;

namespace {

constexpr int rowHeight = 44;
// Column widths: at least 1368 together, so the table scrolls sideways in a narrow card.
constexpr int columnWidths[EmployeeColumnCount] = {110, 90, 60, 136, 100, 90, 90, 110, 70, 100, 80, 136, 120};

QString cardStyle()
{
    return QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }");
}

QFrame* card(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(cardStyle().arg(name));
    return frame;
}

} // namespace

EmployeeManagementTab::EmployeeManagementTab(std::function<void(const QString&, bool)> onShowMessage,
                                             QWidget* parent)
    : SubTabPage(QStringLiteral("employeeManagementTab"), 1.0, parent)
    , onShowMessage(std::move(onShowMessage))
{
    _buildLayout();
    _applyState();
    loadEmployees();
    QCoro::Task<void> options = _loadPresetOptions();
    Q_UNUSED(options);
}

void EmployeeManagementTab::loadEmployees()
{
    QCoro::Task<void> load = _loadEmployees();
    Q_UNUSED(load);
}

void EmployeeManagementTab::_buildLayout()
{
    column()->addWidget(_buildFormCard());
    _resultCard = _buildResultCard();
    column()->addWidget(_resultCard);
    column()->addStretch(1);
}

QWidget* EmployeeManagementTab::_buildFormCard()
{
    QFrame* frame = card(QStringLiteral("employeeFormCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    _formTitle = new QLabel;
    _formTitle->setObjectName(QStringLiteral("employeeFormTitle"));
    _formTitle->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    header->addWidget(_formTitle);
    header->addSpacing(12);
    _modeHint = new QLabel(QStringLiteral("查看员工列表请切换至搜索模式"));
    _modeHint->setObjectName(QStringLiteral("employeeModeHint"));
    _modeHint->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::warning)));
    header->addWidget(_modeHint);
    header->addStretch(1);
    _modeButton = new QPushButton;
    _modeButton->setObjectName(QStringLiteral("employeeModeButton"));
    _modeButton->setAutoDefault(false);
    connect(_modeButton, &QPushButton::clicked, this, [this] { _toggleSearchMode(); });
    header->addWidget(_modeButton);
    layout->addLayout(header);

    auto field = [](const char* name, const char* label, const char* hint) {
        return new FormField(QString::fromLatin1(name), QString::fromUtf8(label), QString::fromUtf8(hint),
                             std::nullopt, FormField::Plain);
    };
    _employeeIdEdit = field("employeeId", "员工ID *", "请输入员工ID");
    _nameEdit = field("employeeName", "姓名 *", "请输入姓名");
    _departmentEdit = field("department", "部门 *", "请输入部门");
    _positionEdit = field("position", "职位 *", "请输入职位");
    _politicalStatusEdit = field("politicalStatus", "政治面貌", "请输入政治面貌");
    _identityEdit = field("identity", "身份 *", "请输入身份");
    _hireDateEdit = field("hireDate", "参加工作时间 *", "选择参加工作时间");
    _breakMonthsEdit = field("breakMonths", "工龄中断(月)", "请输入中断月数");
    _workYearsEdit = field("workYears", "工龄(年)", "自动计算");
    _annualLeaveEdit = field("annualLeave", "年假额度(天)", "根据工龄自动计算");
    _remarksEdit = field("remarks", "备注", "请输入备注信息");

    // 性别: a drop-down with its label above and its error line below, like the fields.
    auto* genderColumn = new QWidget;
    auto* genderLayout = new QVBoxLayout(genderColumn);
    genderLayout->setContentsMargins(0, 0, 0, 0);
    genderLayout->setSpacing(4);
    auto* genderLabel = new QLabel(QStringLiteral("性别 *"));
    genderLabel->setProperty("role", QStringLiteral("fieldLabel"));
    genderLayout->addWidget(genderLabel);
    _genderBox = new QComboBox;
    _genderBox->setObjectName(QStringLiteral("genderBox"));
    _genderBox->addItems({QStringLiteral("男"), QStringLiteral("女")});
    _genderBox->setPlaceholderText(QStringLiteral("请选择性别"));
    _genderBox->setCurrentIndex(-1);
    genderLayout->addWidget(_genderBox);
    _genderError = new QLabel;
    _genderError->setObjectName(QStringLiteral("genderError"));
    _genderError->setProperty("role", QStringLiteral("fieldError"));
    _genderError->hide();
    genderLayout->addWidget(_genderError);
    genderLayout->addStretch(1);
    connect(_genderBox, &QComboBox::activated, this, [this](int index) {
        selectedGender = _genderBox->itemText(index);
        if (isSearchMode)
            _applyEmployeeFilter();
    });

    // The combo fields: free text with a drop-down of the sub-tab's copy of the list.
    const std::pair<FormField*, const QStringList*> combos[] = {
        {_departmentEdit, &departmentOptions},
        {_positionEdit, &positionOptions},
        {_politicalStatusEdit, &politicalStatusOptions},
        {_identityEdit, &identityOptions}};
    for (const auto& [combo, options] : combos) {
        QAction* pick = combo->lineEdit()->addAction(
            icons::icon(icons::Kind::Search, QColor::fromRgba(theme::secondaryText), 18),
            QLineEdit::TrailingPosition);
        pick->setObjectName(combo->lineEdit()->objectName() + QStringLiteral("Options"));
        pick->setToolTip(QStringLiteral("从预设选项中选择"));
        QLineEdit* edit = combo->lineEdit();
        const QStringList* list = options;
        connect(pick, &QAction::triggered, this, [this, edit, list] { _showOptions(edit, list); });
    }

    QAction* calendar = _hireDateEdit->lineEdit()->addAction(
        icons::icon(icons::Kind::EditNote, QColor::fromRgba(theme::primary), 18),
        QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("hireDatePick"));
    connect(calendar, &QAction::triggered, this, [this] {
        if (!isSearchMode) {
            QCoro::Task<void> pick = _selectHireDate();
            Q_UNUSED(pick);
        }
    });
    connect(_breakMonthsEdit->lineEdit(), &QLineEdit::textEdited, this,
            [this] { _updateWorkYearsAndAnnualLeave(); });
    connect(_employeeIdEdit->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (isSearchMode)
            _applyEmployeeFilter();
    });
    connect(_nameEdit->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (isSearchMode)
            _applyEmployeeFilter();
    });
    for (FormField* each :
         {_employeeIdEdit, _nameEdit, _departmentEdit, _positionEdit, _politicalStatusEdit, _identityEdit,
          _hireDateEdit, _breakMonthsEdit, _workYearsEdit, _annualLeaveEdit, _remarksEdit}) {
        QLineEdit* edit = each->lineEdit();
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { _onEnter(edit); });
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    const QList<QList<QWidget*>> rows = {
        {_employeeIdEdit, _nameEdit, genderColumn, _departmentEdit},
        {_positionEdit, _politicalStatusEdit, _identityEdit, _hireDateEdit},
        {_breakMonthsEdit, _workYearsEdit, _annualLeaveEdit, _remarksEdit},
    };
    for (int r = 0; r < rows.size(); ++r) {
        // Row 1 and 3 end in a field three times as wide; row 2 has four equal ones.
        const bool wideLast = r != 1;
        int at = 0;
        for (int c = 0; c < rows[r].size(); ++c) {
            const int span = (wideLast && c == 3) ? 3 : 1;
            grid->addWidget(rows[r][c], r, at, 1, r == 1 && c == 3 ? 3 : span, Qt::AlignTop);
            at += (r == 1 && c == 3) ? 3 : span;
        }
    }
    for (int c = 0; c < 6; ++c)
        grid->setColumnStretch(c, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    _mainButton = new BusyButton(QStringLiteral("添加"), 18, Qt::white);
    _mainButton->setObjectName(QStringLiteral("employeeMainButton"));
    _mainButton->setAutoDefault(false);
    _mainButton->setMinimumWidth(120);
    connect(_mainButton, &QPushButton::clicked, this, [this] {
        if (isSearchMode) {
            _applyEmployeeFilter();
        } else {
            QCoro::Task<void> save = _saveEmployee();
            Q_UNUSED(save);
        }
    });
    _secondButton = new QPushButton(QStringLiteral("清空"));
    _secondButton->setObjectName(QStringLiteral("employeeSecondButton"));
    _secondButton->setAutoDefault(false);
    _secondButton->setMinimumWidth(120);
    connect(_secondButton, &QPushButton::clicked, this, [this] {
        if (isSearchMode)
            _clearConditions();
        else
            _cancelEdit();
    });
    _showResignedBox = new QCheckBox(QStringLiteral("显示离职人员"));
    _showResignedBox->setObjectName(QStringLiteral("showResignedBox"));
    connect(_showResignedBox, &QCheckBox::clicked, this, [this](bool checked) {
        showResigned = checked;
        _applyEmployeeFilter();
    });
    buttons->addWidget(_mainButton);
    buttons->addWidget(_secondButton);
    buttons->addSpacing(12);
    buttons->addWidget(_showResignedBox);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return frame;
}

QWidget* EmployeeManagementTab::_buildResultCard()
{
    QFrame* frame = card(QStringLiteral("employeeResultCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("员工列表（搜索结果）"));
    heading->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    header->addWidget(heading);
    header->addStretch(1);
    _resultCount = new QLabel;
    _resultCount->setObjectName(QStringLiteral("employeeResultCount"));
    header->addWidget(_resultCount);
    layout->addLayout(header);

    _resultStack = new QStackedWidget;
    auto* empty = new QLabel(QStringLiteral("无匹配结果，请调整搜索条件"));
    empty->setObjectName(QStringLiteral("employeeNoResults"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1; padding: 24px;").arg(theme::css(theme::secondaryText)));
    _resultStack->addWidget(empty);

    _model = new EmployeeTableModel(this);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("employeeTable"));
    _table->setModel(_model);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(rowHeight);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setStyleSheet(QStringLiteral("QTableView { background: white; border: none; }"
                                         " QTableView::item { padding: 0 8px; border-bottom: 1px solid %1; }"
                                         " QHeaderView::section { background: white; border: none;"
                                         " border-bottom: 1px solid %1; padding: 8px; font-weight: bold; }")
                              .arg(theme::css(theme::divider)));
    QHeaderView* header2 = _table->horizontalHeader();
    // Fixed widths: measuring thousands of rows to size the columns would stall the screen.
    header2->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < EmployeeColumnCount; ++c)
        header2->resizeSection(c, columnWidths[c]);
    header2->setStretchLastSection(false);
    header2->setHighlightSections(false);
    header2->setSectionsClickable(true);
    connect(header2, &QHeaderView::sectionClicked, this, [this](int section) { _onHeaderClicked(section); });

    auto* actions = new RowActionsDelegate({{QStringLiteral("编辑"), theme::primary, icons::Kind::Pencil},
                                            {QStringLiteral("离职"), theme::warning, icons::Kind::Person},
                                            {QStringLiteral("删除"), theme::error, icons::Kind::Delete}},
                                           iconButtonsPlacement, _table);
    // A second resignation would overwrite the id kept from before the first.
    actions->isEnabled = [this](int row, int action) {
        return action != 1 || row >= _model->employees().size() || !_model->employees().at(row).isResigned;
    };
    _table->setItemDelegateForColumn(ActionsColumn, actions);
    connect(actions, &RowActionsDelegate::actionTriggered, this, [this](int row, int action) {
        if (row < 0 || row >= _model->employees().size())
            return;
        const Employee employee = _model->employees().at(row);
        if (action == 0) {
            _editEmployee(employee);
        } else if (action == 1) {
            QCoro::Task<void> resign = _resignEmployee(employee);
            Q_UNUSED(resign);
        } else {
            QCoro::Task<void> remove = _deleteEmployee(employee);
            Q_UNUSED(remove);
        }
    });
    _resultStack->addWidget(_table);
    layout->addWidget(_resultStack);
    return frame;
}

void EmployeeManagementTab::_applyState()
{
    const bool editing = _editingEmployee.has_value();
    _formTitle->setText(editing ? QStringLiteral("编辑员工")
                                : (isSearchMode ? QStringLiteral("搜索员工") : QStringLiteral("添加员工")));
    _modeHint->setVisible(!editing && !isSearchMode);
    _modeButton->setVisible(!editing);
    _modeButton->setText(isSearchMode ? QStringLiteral("切换为添加模式") : QStringLiteral("切换为搜索模式"));
    _modeButton->setIcon(
        icons::icon(isSearchMode ? icons::Kind::Person : icons::Kind::Search, Qt::white, 18));
    _mainButton->setCaption(isSearchMode ? QStringLiteral("搜索")
                                         : (editing ? QStringLiteral("更新") : QStringLiteral("添加")));
    _secondButton->setText(isSearchMode ? QStringLiteral("清空条件")
                                        : (editing ? QStringLiteral("取消编辑") : QStringLiteral("清空")));
    if (_mainButton->isBusy() != isLoading)
        _mainButton->setBusy(isLoading);
    _secondButton->setEnabled(!isLoading);
    _showResignedBox->setVisible(isSearchMode);
    _showResignedBox->setChecked(showResigned);
    _employeeIdEdit->lineEdit()->setEnabled(!editing);

    auto label = [](FormField* field, const char* text) {
        if (auto* caption = field->findChild<QLabel*>(field->lineEdit()->objectName().chopped(5) +
                                                      QStringLiteral("Label")))
            caption->setText(QString::fromUtf8(text));
    };
    label(_hireDateEdit, isSearchMode ? "参加工作时间(搜索)" : "参加工作时间 *");
    _hireDateEdit->lineEdit()->setPlaceholderText(isSearchMode
                                                      ? QStringLiteral("输入如 2020- 或 2020-05 进行匹配")
                                                      : QStringLiteral("选择参加工作时间"));
    _hireDateEdit->lineEdit()->setReadOnly(!isSearchMode);
    _workYearsEdit->lineEdit()->setReadOnly(!isSearchMode);
    _annualLeaveEdit->lineEdit()->setReadOnly(!isSearchMode);
    _workYearsEdit->lineEdit()->setPlaceholderText(isSearchMode ? QStringLiteral("支持>、<、>=、<=，如：>10")
                                                                : QStringLiteral("自动计算"));
    _annualLeaveEdit->lineEdit()->setPlaceholderText(
        isSearchMode ? QStringLiteral("支持>、<、>=、<=，如：<=15") : QStringLiteral("根据工龄自动计算"));
    // The condition hints are longer than their fields: the whole hint shows on hovering.
    for (FormField* field : {_workYearsEdit, _annualLeaveEdit, _hireDateEdit})
        field->lineEdit()->setToolTip(field->lineEdit()->placeholderText());
    for (QAction* action : _hireDateEdit->lineEdit()->actions())
        action->setVisible(!isSearchMode);

    _resultCard->setVisible(isSearchMode);
    _applyResults();
}

void EmployeeManagementTab::_applyResults()
{
    if (isSearchMode) {
        _model->setEmployees(_filteredEmployees);
        _resultCount->setText(QStringLiteral("共") + QString::number(_filteredEmployees.size()) +
                              QStringLiteral("条记录"));
        _resultStack->setCurrentIndex(_filteredEmployees.isEmpty() ? 0 : 1);
        // Sized to its rows: the page scrolls, not the table.
        int height =
            _table->horizontalHeader()->sizeHint().height() + int(_filteredEmployees.size()) * rowHeight;
        if (_table->horizontalScrollBar()->maximum() > 0 || _table->viewport()->width() < 1368)
            height += _table->horizontalScrollBar()->sizeHint().height();
        _table->setFixedHeight(height + 2);
        _resultStack->setFixedHeight(_filteredEmployees.isEmpty() ? 80 : height + 2);
        _table->horizontalHeader()->setSortIndicatorShown(sortColumnIndex >= 0);
        if (sortColumnIndex >= 0)
            _table->horizontalHeader()->setSortIndicator(
                sortColumnIndex, sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else if (_model->rowCount() > 0) {
        _model->setEmployees({});
    }
}

void EmployeeManagementTab::_setLoading(bool loading)
{
    isLoading = loading;
    _mainButton->setBusy(isLoading);
    _secondButton->setEnabled(!isLoading);
}

QCoro::Task<void> EmployeeManagementTab::_loadEmployees()
{
    QPointer<EmployeeManagementTab> self(this);
    _setLoading(true);
    try {
        QList<Employee> employees = co_await DatabaseService::instance().getEmployees();
        if (!self)
            co_return;
        _allEmployees = std::move(employees);
        _takeReloaded();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        onShowMessage(QStringLiteral("加载员工列表失败") + corvane::errorText(error), false);
    }
    if (self)
        _setLoading(false);
}

QCoro::Task<void> EmployeeManagementTab::_loadPresetOptions()
{
    QPointer<EmployeeManagementTab> self(this);
    try {
        QStringList departments = co_await StorageService::getDepartments();
        QStringList positions = co_await StorageService::getPositions();
        QStringList identities = co_await StorageService::getIdentities();
        QStringList statuses = co_await StorageService::getPoliticalStatus();
        if (!self)
            co_return;
        departmentOptions = std::move(departments);
        positionOptions = std::move(positions);
        identityOptions = std::move(identities);
        politicalStatusOptions = std::move(statuses);
    } catch (const std::exception& error) {
        if (self)
            onShowMessage(QStringLiteral("加载预设选项失败") + corvane::errorText(error), false);
    }
}

void EmployeeManagementTab::_toggleSearchMode()
{
    if (!isSearchMode) {
        isSearchMode = true;
        _editingEmployee.reset();
        showResigned = false;
        _filteredEmployees.clear();
        for (const Employee& employee : _allEmployees) {
            if (!employee.isResigned)
                _filteredEmployees.append(employee);
        }
        _workYearsEdit->setText({});
        _annualLeaveEdit->setText({});
    } else {
        isSearchMode = false;
        _filteredEmployees.clear();
        _cancelEdit();
    }
    _applyState();
}

void EmployeeManagementTab::_applyEmployeeFilter()
{
    EmployeeConditions conditions;
    conditions.id = _employeeIdEdit->text();
    conditions.name = _nameEdit->text();
    conditions.gender = selectedGender;
    conditions.department = _departmentEdit->text();
    conditions.position = _positionEdit->text();
    conditions.identity = _identityEdit->text();
    conditions.politicalStatus = _politicalStatusEdit->text();
    conditions.joinDate = _hireDateEdit->text();
    conditions.workInterruptionMonths = _breakMonthsEdit->text();
    conditions.workingYears = _workYearsEdit->text();
    conditions.annualLeaveQuota = _annualLeaveEdit->text();
    conditions.remarks = _remarksEdit->text();
    _filteredEmployees = filterEmployees(_allEmployees, conditions, showResigned);
    _applyResults();
}

void EmployeeManagementTab::_clearConditions()
{
    _cancelEdit();
    _filteredEmployees = filterEmployees(_allEmployees, {}, showResigned);
    _applyState();
}

void EmployeeManagementTab::_takeReloaded()
{
    // Sorted by id and filtered in one go: the table is filled once.
    sortColumnIndex = 0;
    sortAscending = true;
    sortEmployees(_allEmployees, 0, true);
    if (isSearchMode)
        _applyEmployeeFilter();
}

void EmployeeManagementTab::_sortEmployees(int columnIndex, bool ascending)
{
    sortColumnIndex = columnIndex;
    sortAscending = ascending;
    sortEmployees(_allEmployees, columnIndex, ascending);
    sortEmployees(_filteredEmployees, columnIndex, ascending);
    _applyResults();
}

void EmployeeManagementTab::_onHeaderClicked(int column)
{
    if (column < 0 || column >= ActionsColumn) {
        // The actions column sorts nothing; keep the indicator where it was.
        _applyResults();
        return;
    }
    _sortEmployees(column, column == sortColumnIndex ? !sortAscending : true);
}

void EmployeeManagementTab::_onEnter(QLineEdit* field)
{
    if (isSearchMode) {
        _applyEmployeeFilter();
        return;
    }
    if (field == _remarksEdit->lineEdit()) {
        QCoro::Task<void> save = _saveEmployee();
        Q_UNUSED(save);
        return;
    }
    focusNextChild();
}

void EmployeeManagementTab::_showOptions(QLineEdit* field, const QStringList* options)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(field->objectName() + QStringLiteral("Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& option : *options) {
        QAction* item = menu->addAction(option);
        connect(item, &QAction::triggered, field, [field, option] { field->setText(option); });
    }
    menu->popup(field->mapToGlobal(QPoint(0, field->height())));
}
