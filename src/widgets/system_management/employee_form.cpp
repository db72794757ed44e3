/*
 * Builds one card of input fields and reuses it to add an employee, edit one, or type search
 * conditions. The search flag and the held employee decide which of the three applies, and
 * applyState() turns them into captions, visibility and read-only marks, so it has to run after
 * setSearchMode(), edit() or cancelEdit(). Buttons, Enter and some fields emit signals that ask
 * the owner to search or save. For a save, validate() must return true before employee() is
 * called, because that reads the chosen hire date unchecked. Preset options are loaded into the
 * form's copies, offered in menus and extended by addNewOptionsBeforeSave().
 */
#include "widgets/system_management/employee_form.h"
#include "widgets/system_management/employee_form_rules_internal.h"

#include "core/errors.h"
#include "core/text.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/date_time_pickers.h"
#include "widgets/form_field.h"
#include "widgets/icons.h"
#include "widgets/system_management/employee_form_rules.h"
#include "widgets/system_management/gender_field.h"
#include "widgets/theme.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace system_management;

// Builds the widgets and their connections but does not call applyState(), so the title and the
// mode button have no text until the owner does. The widgets are created without a parent; adding
// their layouts to the card's own layout gives them one, and with it an owner.
EmployeeForm::EmployeeForm(TabServices services, QWidget* parent)
    : QFrame(parent)
    , _services(std::move(services))
{
    setObjectName(QStringLiteral("employeeFormCard"));
    // The rule names the object because QLabel derives from QFrame: a plain QFrame rule would also
    // give the labels in the card this background and radius.
    setStyleSheet(QStringLiteral("QFrame#employeeFormCard { background: white; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(this);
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
    // Enter belongs to _onEnter(); inside a dialog an auto-default button could be clicked by the
    // same key press.
    _modeButton->setAutoDefault(false);
    // The click asks for the change; _isSearchMode keeps its value until the owner calls
    // setSearchMode().
    connect(_modeButton, &QPushButton::clicked, this, [this] { emit modeToggleRequested(); });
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

    _gender = new GenderField;
    // Gender, like the id and the name below, searches again on each change in search mode. The
    // other text fields wait for Enter or the main button.
    connect(_gender, &GenderField::chosen, this, [this] {
        if (_isSearchMode)
            emit searchRequested();
    });

    // The combo fields: free text with a drop-down of the sub-tab's copy of the list.
    const std::pair<FormField*, const QStringList*> combos[] = {
        {_departmentEdit, &_options.departments},
        {_positionEdit, &_options.positions},
        {_politicalStatusEdit, &_options.politicalStatuses},
        {_identityEdit, &_options.identities}};
    // The addresses point at members of _options, which loadPresetOptions() and
    // addNewOptionsBeforeSave() assign in place. They therefore stay valid for the form's life,
    // and a menu opened later shows the lists as they are then.
    for (const auto& [combo, options] : combos) {
        QAction* pick = combo->lineEdit()->addAction(
            icons::icon(icons::Kind::DropDown, QColor::fromRgba(theme::secondaryText), 18),
            QLineEdit::TrailingPosition);
        pick->setObjectName(combo->lineEdit()->objectName() + QStringLiteral("Options"));
        pick->setToolTip(QStringLiteral("从预设选项中选择"));
        QLineEdit* edit = combo->lineEdit();
        // The connection outlives the combos array, so the lambda captures copies of the two
        // pointers and no reference into the loop.
        const QStringList* list = options;
        connect(pick, &QAction::triggered, this, [this, edit, list] { _showOptions(edit, list); });
    }

    QAction* calendar = _hireDateEdit->lineEdit()->addAction(
        icons::icon(icons::Kind::Calendar, QColor::fromRgba(theme::primary), 18),
        QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("hireDatePick"));
    // applyState() hides this action in search mode, where the date is typed; the test keeps the
    // picker shut there even if that has not run yet.
    connect(calendar, &QAction::triggered, this, [this] {
        if (!_isSearchMode) {
            // The coroutine starts at once and runs on after this task object is destroyed, so
            // nothing has to hold it. It guards itself against the form's deletion.
            QCoro::Task<void> pick = _selectHireDate();
            Q_UNUSED(pick);
        }
    });
    // textEdited follows typing and not setText(), so edit() can show an employee's stored years
    // and quota without having them recomputed.
    connect(_breakMonthsEdit->lineEdit(), &QLineEdit::textEdited, this,
            [this] { _updateWorkYearsAndAnnualLeave(); });
    // Here too textEdited matters: clearing or filling the fields from code starts no search.
    connect(_employeeIdEdit->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (_isSearchMode)
            emit searchRequested();
    });
    connect(_nameEdit->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (_isSearchMode)
            emit searchRequested();
    });
    // The fields must all exist by now, because _textFields() reads the member pointers. The edit
    // is captured so that _onEnter() can tell the fields apart.
    for (FormField* each : _textFields()) {
        QLineEdit* edit = each->lineEdit();
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { _onEnter(edit); });
    }

    // Each row shares its width by itself: rows 1 and 3 end in a field three times as wide as
    // each of the others, row 2 has four equal ones. A field never narrows past its hint.
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    const QList<QList<QWidget*>> fieldRows = {
        {_employeeIdEdit, _nameEdit, _gender, _departmentEdit},
        {_positionEdit, _politicalStatusEdit, _identityEdit, _hireDateEdit},
        {_breakMonthsEdit, _workYearsEdit, _annualLeaveEdit, _remarksEdit},
    };
    for (int r = 0; r < fieldRows.size(); ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        // In rows 0 and 2 the stretches are 1, 1, 1 and 3, so the last field has 3 of 6 shares,
        // half the stretch; in row 1 each has 1 of 4. Top alignment keeps fields of unequal height
        // level at their upper edge.
        for (int c = 0; c < fieldRows[r].size(); ++c)
            row->addWidget(fieldRows[r][c], r != 1 && c == 3 ? 3 : 1, Qt::AlignTop);
        rows->addLayout(row);
    }
    layout->addLayout(rows);

    auto* buttons = new QHBoxLayout;
    _mainButton = new BusyButton(QStringLiteral("添加"), 18, Qt::white);
    _mainButton->setObjectName(QStringLiteral("employeeMainButton"));
    _mainButton->setAutoDefault(false);
    _mainButton->setMinimumWidth(120);
    // The mode is read at the click, so one connection serves both captions. Nothing is checked
    // here: the slot behind saveRequested() has to call validate().
    connect(_mainButton, &QPushButton::clicked, this, [this] {
        if (_isSearchMode)
            emit searchRequested();
        else
            emit saveRequested();
    });
    _secondButton = new QPushButton(QStringLiteral("清空"));
    _secondButton->setObjectName(QStringLiteral("employeeSecondButton"));
    _secondButton->setAutoDefault(false);
    _secondButton->setMinimumWidth(120);
    // In search mode the owner does the clearing. Otherwise cancelEdit() empties the form itself,
    // whether an edit is open or an add is just being cleared.
    connect(_secondButton, &QPushButton::clicked, this, [this] {
        if (_isSearchMode)
            emit clearRequested();
        else
            cancelEdit();
    });
    _showResignedBox = new QCheckBox(QStringLiteral("显示离职人员"));
    _showResignedBox->setObjectName(QStringLiteral("showResignedBox"));
    // clicked, unlike toggled, is not emitted by the setChecked() in applyState(), so refreshing
    // the widgets starts no search. The flag is stored before the signal so that a slot reading
    // showResigned() gets the new value.
    connect(_showResignedBox, &QCheckBox::clicked, this, [this](bool checked) {
        _showResigned = checked;
        emit searchRequested();
    });
    buttons->addWidget(_mainButton);
    buttons->addWidget(_secondButton);
    buttons->addSpacing(12);
    buttons->addWidget(_showResignedBox);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

// Changes no mode, only what the widgets show of it, and may be called repeatedly. An edit and
// search mode never hold together, since edit() leaves search mode and setSearchMode(true) drops
// the edit. That is why the title may test the edit first and the buttons the search first.
void EmployeeForm::applyState(bool loading)
{
    const bool editing = _editingEmployee.has_value();
    _formTitle->setText(editing ? QStringLiteral("编辑员工")
                                : (_isSearchMode ? QStringLiteral("搜索员工") : QStringLiteral("添加员工")));
    _modeHint->setVisible(!editing && !_isSearchMode);
    // With the button hidden during an edit, the user cannot drop the edit by switching to search
    // mode.
    _modeButton->setVisible(!editing);
    _modeButton->setText(_isSearchMode ? QStringLiteral("切换为添加模式") : QStringLiteral("切换为搜索模式"));
    _modeButton->setIcon(
        icons::icon(_isSearchMode ? icons::Kind::PersonAdd : icons::Kind::Search, Qt::white, 18));
    _mainButton->setCaption(_isSearchMode ? QStringLiteral("搜索")
                                          : (editing ? QStringLiteral("更新") : QStringLiteral("添加")));
    _secondButton->setText(_isSearchMode ? QStringLiteral("清空条件")
                                         : (editing ? QStringLiteral("取消编辑") : QStringLiteral("清空")));
    // A refresh with an unchanged busy state does not call setBusy() again.
    if (_mainButton->isBusy() != loading)
        _mainButton->setBusy(loading);
    _secondButton->setEnabled(!loading);
    _showResignedBox->setVisible(_isSearchMode);
    _showResignedBox->setChecked(_showResigned);
    // The id is fixed during an edit: employee() takes it from the held employee and would ignore
    // anything typed here.
    _employeeIdEdit->lineEdit()->setEnabled(!editing);

    // Finds a caption by name: the line edit's object name loses its last five characters and
    // gains "Label". If no label in the field has that name, the caption stays as it is, so a
    // renamed field fails silently here.
    auto label = [](FormField* field, const char* text) {
        if (auto* caption = field->findChild<QLabel*>(field->lineEdit()->objectName().chopped(5) +
                                                      QStringLiteral("Label")))
            caption->setText(QString::fromUtf8(text));
    };
    label(_hireDateEdit, _isSearchMode ? "参加工作时间(搜索)" : "参加工作时间 *");
    _hireDateEdit->lineEdit()->setPlaceholderText(_isSearchMode
                                                      ? QStringLiteral("输入如 2020- 或 2020-05 进行匹配")
                                                      : QStringLiteral("选择参加工作时间"));
    // Outside search mode the date comes from the picker, which keeps the shown text and
    // _selectedHireDate in step. In search mode the text is a free condition and leaves
    // _selectedHireDate alone.
    _hireDateEdit->lineEdit()->setReadOnly(!_isSearchMode);
    // Years and quota are computed while adding or editing, and typed as conditions such as >10
    // while searching.
    _workYearsEdit->lineEdit()->setReadOnly(!_isSearchMode);
    _annualLeaveEdit->lineEdit()->setReadOnly(!_isSearchMode);
    _workYearsEdit->lineEdit()->setPlaceholderText(_isSearchMode ? QStringLiteral("支持>、<、>=、<=，如：>10")
                                                                 : QStringLiteral("自动计算"));
    _annualLeaveEdit->lineEdit()->setPlaceholderText(
        _isSearchMode ? QStringLiteral("支持>、<、>=、<=，如：<=15") : QStringLiteral("根据工龄自动计算"));
    for (QAction* action : _hireDateEdit->lineEdit()->actions())
        action->setVisible(!_isSearchMode);
    // Every hint shows whole; the search conditions' are the longest of the form.
    for (FormField* field : _textFields())
        keepHintWhole(field->lineEdit());
}

// Leaves captions, modes and fields untouched, so it can mark the start and end of a wait without
// a full applyState().
void EmployeeForm::setLoading(bool loading)
{
    _mainButton->setBusy(loading);
    _secondButton->setEnabled(!loading);
}

// Entering search mode keeps the texts of the other fields, which then act as conditions. Leaving
// it goes through cancelEdit(), so it empties the form and emits editCancelled() even though no
// edit was open.
void EmployeeForm::setSearchMode(bool on)
{
    _isSearchMode = on;
    if (on) {
        _editingEmployee.reset();
        _showResigned = false;
        // The computed figures must go: a leftover 5 would be read as a condition and let through
        // only employees with exactly 5 years.
        _workYearsEdit->setText({});
        _annualLeaveEdit->setText({});
    } else {
        cancelEdit();
    }
}

QString EmployeeForm::typedId() const
{
    return corvane::trimText(_employeeIdEdit->text());
}

// Needs a chosen hire date, which validate() ensures by refusing a form without one. For a new
// employee, isResigned and originalId keep the defaults of Employee.
Employee EmployeeForm::employee() const
{
    Employee employee;
    employee.id = _editingEmployee ? _editingEmployee->id : typedId();
    employee.name = corvane::trimText(_nameEdit->text());
    employee.gender = _gender->selectedGender();
    employee.department = corvane::trimText(_departmentEdit->text());
    employee.position = corvane::trimText(_positionEdit->text());
    employee.identity = corvane::trimText(_identityEdit->text());
    employee.politicalStatus = corvane::trimText(_politicalStatusEdit->text());
    // The optional is dereferenced without a test, and reading it empty would be undefined
    // behaviour.
    employee.joinDate = corvane::Moment::fromDate(*_selectedHireDate);
    // An empty text is stored as 0, so an interruption left blank means no months.
    employee.workingYears = integerOrZero(_workYearsEdit->text());
    employee.workInterruptionMonths = integerOrZero(_breakMonthsEdit->text());
    employee.annualLeaveQuota = integerOrZero(_annualLeaveEdit->text());
    employee.remarks = corvane::trimText(_remarksEdit->text());
    // An edit keeps what the form does not show: a resigned employee stays resigned.
    if (_editingEmployee) {
        employee.isResigned = _editingEmployee->isResigned;
        employee.originalId = _editingEmployee->originalId;
    }
    return employee;
}

// Hands over the texts as typed, since EmployeeFilter does the trimming and lowercasing. No check
// is needed first: a numeric condition that cannot be read simply matches nobody.
EmployeeConditions EmployeeForm::conditions() const
{
    EmployeeConditions conditions;
    conditions.id = _employeeIdEdit->text();
    conditions.name = _nameEdit->text();
    conditions.gender = _gender->selectedGender();
    conditions.department = _departmentEdit->text();
    conditions.position = _positionEdit->text();
    conditions.identity = _identityEdit->text();
    conditions.politicalStatus = _politicalStatusEdit->text();
    // The text is used, not _selectedHireDate, so that part of a date such as 2020-05 can be a
    // condition.
    conditions.joinDate = _hireDateEdit->text();
    conditions.workInterruptionMonths = _breakMonthsEdit->text();
    conditions.workingYears = _workYearsEdit->text();
    conditions.annualLeaveQuota = _annualLeaveEdit->text();
    conditions.remarks = _remarksEdit->text();
    return conditions;
}

// Reads the four lists one after another into locals and replaces the form's copies in one step at
// the end. If any read fails, the earlier copies all stay and one message reports the failure.
QCoro::Task<void> EmployeeForm::loadPresetOptions()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    // A QPointer turns null when the form is destroyed, so it is tested after a wait and before
    // any member is touched.
    QPointer<EmployeeForm> self(this);
    try {
        QStringList departments = co_await storage.getOptionList(OptionListKind::Departments);
        QStringList positions = co_await storage.getOptionList(OptionListKind::Positions);
        QStringList identities = co_await storage.getOptionList(OptionListKind::Identities);
        QStringList statuses = co_await storage.getOptionList(OptionListKind::PoliticalStatuses);
        if (!self)
            co_return;
        // The order has to follow the members of Options: all four are string lists, so a swap
        // would compile and offer the wrong choices.
        _options = {std::move(departments), std::move(positions), std::move(identities), std::move(statuses)};
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("加载预设选项失败") + corvane::errorText(error), false);
    }
}

// Shows the years and quota as stored; they are recomputed only when a date is picked or the
// interruption is typed in. The mode flag changes here, but the widgets follow at the next
// applyState().
void EmployeeForm::edit(const Employee& employee)
{
    _isSearchMode = false;
    // The whole employee is kept because employee() later takes the id, the resignation and
    // originalId from it.
    _editingEmployee = employee;
    _employeeIdEdit->setText(employee.id);
    _nameEdit->setText(employee.name);
    _gender->setGender(employee.gender);
    _departmentEdit->setText(employee.department);
    _positionEdit->setText(employee.position);
    _identityEdit->setText(employee.identity);
    _politicalStatusEdit->setText(employee.politicalStatus);
    // Date and text are set together: validate() and the computation look at the date, the user
    // sees the text.
    _selectedHireDate = employee.joinDate.date();
    _hireDateEdit->setText(employee.joinDate.dateText());
    _workYearsEdit->setText(QString::number(employee.workingYears));
    _breakMonthsEdit->setText(QString::number(employee.workInterruptionMonths));
    _annualLeaveEdit->setText(QString::number(employee.annualLeaveQuota));
    _remarksEdit->setText(employee.remarks);
    // Messages left from an earlier validate() would otherwise stand beside the newly loaded
    // values.
    for (FormField* field : findChildren<FormField*>())
        field->setError({});
    _gender->setError({});
}

// The constructor, applyState() and cancelEdit() loop over this array, so a text field missing
// from it would get no Enter handling, no hint sizing and no clearing. The gender field is of
// another type and is handled separately by its callers.
std::array<FormField*, 11> EmployeeForm::_textFields() const
{
    return {_employeeIdEdit,      _nameEdit,        _departmentEdit, _positionEdit,
            _politicalStatusEdit, _identityEdit,    _hireDateEdit,   _breakMonthsEdit,
            _workYearsEdit,       _annualLeaveEdit, _remarksEdit};
}

// Serves to cancel an edit, to clear an add and to leave search mode, so editCancelled() does not
// prove that an edit was open. The signal comes last, when editingEmployee() is already empty and
// the fields are cleared.
void EmployeeForm::cancelEdit()
{
    _editingEmployee.reset();
    for (FormField* field : _textFields()) {
        field->setText({});
        field->setError({});
    }
    _gender->setError({});
    _gender->setGender({});
    // Without this, validate() would still accept the old date although its field looks empty.
    _selectedHireDate.reset();
    emit editCancelled();
}

// Lets the user pick a date and keeps the opening date inside the offered range. With no date
// chosen, the range is 1990-01-01 to today and opens on today. A date of 1985-03-01 moves the
// first day back to it, and a date after today moves the last day forward to it.
QCoro::Task<void> EmployeeForm::_selectHireDate()
{
    QPointer<EmployeeForm> self(this);
    const QDate today = _services.clock.today();
    const QDate initial = _selectedHireDate.value_or(today);
    const std::optional<QDate> picked =
        co_await pickDate(this, initial, hireDatePickerFirstDay(_selectedHireDate), std::max(today, initial));
    // The form may be gone after the wait, so self is tested before any member is used. Without a
    // picked date the earlier one stays.
    if (!self || !picked)
        co_return;
    _selectedHireDate = *picked;
    _hireDateEdit->setText(corvane::dateText(*picked));
    _hireDateEdit->setError({});
    // The date was set by code, which emits no textEdited, so the recomputation has to be called
    // here.
    _updateWorkYearsAndAnnualLeave();
}

// Does nothing in search mode, where both fields hold conditions, or before a date is chosen.
// Interruption text that is not a number counts as 0 months here; validate() refuses it on saving.
void EmployeeForm::_updateWorkYearsAndAnnualLeave()
{
    if (_isSearchMode || !_selectedHireDate)
        return;
    const int breakMonths = integerOrZero(_breakMonthsEdit->text());
    const int years = _calculateWorkingYears(*_selectedHireDate, breakMonths, _services.clock.today());
    _workYearsEdit->setText(QString::number(years));
    _annualLeaveEdit->setText(QString::number(_calculateAnnualLeaveQuota(years)));
}

// Takes the hire date from _selectedHireDate rather than from the field's text. All refusals are
// shown at once, each beside its field.
bool EmployeeForm::validate()
{
    const QList<FormCheck> refused =
        checkEmployeeForm({_employeeIdEdit->text(), _nameEdit->text(), _gender->selectedGender(),
                           _departmentEdit->text(), _positionEdit->text(), _identityEdit->text(),
                           _selectedHireDate.has_value(), _breakMonthsEdit->text()});
    // Maps a check to its text field; null stands for the gender field, which is not a FormField
    // here. With no default label a compiler can warn about an enumerator without a case, whose
    // message would otherwise land on the gender field.
    auto fieldOf = [this](FormCheckField field) -> FormField* {
        switch (field) {
        case FormCheckField::Id:
            return _employeeIdEdit;
        case FormCheckField::Name:
            return _nameEdit;
        case FormCheckField::Department:
            return _departmentEdit;
        case FormCheckField::Position:
            return _positionEdit;
        case FormCheckField::Identity:
            return _identityEdit;
        case FormCheckField::JoinDate:
            return _hireDateEdit;
        case FormCheckField::Interruption:
            return _breakMonthsEdit;
        case FormCheckField::Gender:
            return nullptr;
        }
        return nullptr;
    };
    // Old messages go first, so that a field corrected since the last check loses its mark.
    for (FormField* each : findChildren<FormField*>())
        each->setError({});
    _gender->setError({});
    for (const FormCheck& check : refused) {
        if (FormField* field = fieldOf(check.field)) {
            field->setError(check.message);
        } else {
            _gender->setError(check.message);
        }
    }
    return refused.isEmpty();
}

// Handles the four lists in turn. A failure in one is reported by a message and the next is still
// tried, so the caller's wait ends normally and the save can go on.
QCoro::Task<void> EmployeeForm::addNewOptionsBeforeSave()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<EmployeeForm> self(this);
    struct Step {
        FormField* field;
        QStringList* copy;
        OptionListKind list;
        const char* failure;
    };
    // The steps hold pointers into the form, so they may be followed only while self is set.
    const Step steps[] = {
        {_departmentEdit, &_options.departments, OptionListKind::Departments, "保存部门列表失败"},
        {_positionEdit, &_options.positions, OptionListKind::Positions, "保存职位列表失败"},
        {_identityEdit, &_options.identities, OptionListKind::Identities, "保存身份列表失败"},
        {_politicalStatusEdit, &_options.politicalStatuses, OptionListKind::PoliticalStatuses,
         "保存政治面貌列表失败"},
    };
    for (const Step& step : steps) {
        // Copied before the waits, so the same text is checked and stored even if the user types
        // on meanwhile.
        const QString text = step.field->text();
        // Empty text or an option already in the form's copy needs no access to the storage.
        if (!withNewOption(*step.copy, text))
            continue;
        try {
            // Appended to the list as stored now, so that changes saved meanwhile in the
            // data sub-tab's dialogs are not undone.
            const QStringList stored = co_await storage.getOptionList(step.list);
            if (!self)
                co_return;
            // With A in the copy, A and B stored, and C typed, the result is A, B, C. With B typed
            // instead, nothing is new: the copy catches up with A, B and the save below is
            // skipped.
            const QStringList extended = withNewOption(stored, text).value_or(stored);
            *step.copy = extended;
            if (extended != stored)
                co_await storage.saveOptionList(step.list, extended);
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            emit messageRequested(QString::fromUtf8(step.failure) + corvane::errorText(error), false);
        }
        // Saving is a wait too, and the next step would read a field of the form.
        if (!self)
            co_return;
    }
}

// In search mode Enter searches from whichever text field it is pressed in. Otherwise it walks
// through the form and saves from the remarks, the last text field.
void EmployeeForm::_onEnter(QLineEdit* field)
{
    if (_isSearchMode) {
        emit searchRequested();
        return;
    }
    if (field == _remarksEdit->lineEdit()) {
        emit saveRequested();
        return;
    }
    focusNextChild();
}

// Builds a new menu at each click, so options added since the last one appear. popup() returns at
// once, so the menu lives on the heap and deletes itself on closing.
void EmployeeForm::_showOptions(QLineEdit* field, const QStringList* options)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(field->objectName() + QStringLiteral("Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& option : *options) {
        QAction* item = menu->addAction(option);
        // The option is captured by copy because the list may be replaced while the menu is open.
        // setText() emits no textEdited, so a choice made in search mode starts no search by
        // itself.
        connect(item, &QAction::triggered, field, [field, option] { field->setText(option); });
    }
    // The point (0, height) is the field's lower left corner, so the menu opens right below it.
    menu->popup(field->mapToGlobal(QPoint(0, field->height())));
}
