/*
 * Builds the two dialogs that edit a list of employee ids, and the table model both of them show.
 * The members dialog keeps the working set and opens the picker, which works on its own copy;
 * accepting the picker copies its picked set back, and saving emits the ids. User input changes
 * plain state first, and only then is the result pushed into the model and controls. The model
 * holds no ticks and does no sorting: it shows employees through the row positions it is given.
 */
#include "widgets/system_management/shift_flex_dialog.h"

#include "widgets/icons.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/system_management/list_dialog_parts.h"
#include "widgets/theme.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

using namespace system_management;

// The employees of a list of positions as the members table shows them, with the picker's
// checkbox column in front when asked for.
class MemberTableModel final : public QAbstractTableModel {
public:
    // The offset is the number of columns before the member columns, 0 or 1; columnAt, sectionOf
    // and columnCount all use it, so one model serves both tables.
    MemberTableModel(bool pickColumn, QObject* parent)
        : QAbstractTableModel(parent)
        , _offset(pickColumn ? 1 : 0)
    {
    }

    // Whether an id is ticked in the checkbox column.
    std::function<bool(const QString&)> isPicked;

    // Replaces list and positions together inside one reset, since a position means nothing
    // against another list. Each row must be a valid position in `employees`: employeeAt checks
    // the row number, not the position stored there.
    void setRows(const QList<Employee>& employees, QList<int> rows)
    {
        beginResetModel();
        _employees = employees;
        _rows = std::move(rows);
        endResetModel();
    }
    // The checkboxes changed; the rows did not.
    void pickedChanged()
    {
        // Without the checkbox column there is nothing to redraw, and with no rows the last index
        // would be invalid. For 3 rows the range is row 0 to row 2 of column 0, and only the check
        // state is announced, so the view needs no reset.
        if (_offset && !_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(_rows.size()) - 1, 0), {Qt::CheckStateRole});
    }
    // The pointer leads into the model's own list and holds until the next setRows; a row outside
    // the table gives null.
    const Employee* employeeAt(int row) const
    {
        return row >= 0 && row < _rows.size() ? &_employees.at(_rows.at(row)) : nullptr;
    }
    // The member column of a section, or none for the checkbox column.
    std::optional<MemberColumn> columnAt(int section) const
    {
        // With the checkbox column, section 0 gives -1 and so no member column, section 1 gives Id
        // and section 6 gives WorkingYears; without it, section 0 is Id already.
        const int column = section - _offset;
        if (column < 0 || column >= kMemberColumnCount)
            return std::nullopt;
        return MemberColumn(column);
    }
    int sectionOf(MemberColumn column) const { return int(column) + _offset; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : kMemberColumnCount + _offset;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Employee* employee = index.isValid() ? employeeAt(index.row()) : nullptr;
        if (!employee)
            return {};
        const std::optional<MemberColumn> column = columnAt(index.column());
        if (!column) {
            // The callback is tested first because calling an empty std::function throws; without
            // one every box is unticked. The view draws a box only where this role has a value, so
            // the member columns, which return nothing for it, get none.
            if (role == Qt::CheckStateRole)
                return isPicked && isPicked(employee->id) ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role == Qt::DisplayRole)
            return memberCellText(*employee, *column);
        if (role == Qt::TextAlignmentRole && *column == MemberColumn::WorkingYears)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= columnCount())
            return {};
        // In the order of MemberColumn, whose value is the index; a new column needs its text here
        // at the same place.
        static const char* const headers[] = {"人员ID", "姓名", "部门", "职位", "身份", "工龄"};
        const std::optional<MemberColumn> column = columnAt(section);
        return column ? QString::fromUtf8(headers[int(*column)]) : QStringLiteral("选择");
    }
    // The checkbox is toggled by a click on its cell, not by the view's editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    int _offset;
    QList<Employee> _employees;
    QList<int> _rows;
};

namespace {

constexpr int kRowHeight = 36;

// A table of employees: fixed widths (measuring thousands of rows would stall), fixed row
// heights, both scroll bars as needed, every header clickable.
QTableView* memberTable(const QString& name, MemberTableModel* model)
{
    auto* table = new QTableView;
    table->setObjectName(name);
    // The model is set before any width because the header has no sections to size until then.
    // setModel takes no ownership; both dialogs create their model as their own child.
    table->setModel(model);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setStyleSheet(QStringLiteral("QTableView { background: white; border: 1px solid %1; }"
                                        " QTableView::item { padding: 0 8px; border-bottom: 1px solid %1; }"
                                        " QHeaderView::section { background: white; border: none;"
                                        " border-bottom: 1px solid %1; padding: 6px; font-weight: bold; }")
                             .arg(theme::css(theme::divider)));
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    static const int widths[] = {130, 100, 150, 130, 100, 70};
    // 7 columns minus 6 gives 1 for the picker, 0 for the members dialog. The widths add up to
    // 680, or 736 with the checkbox column, and the stretched last section takes what is left
    // over.
    const int offset = model->columnCount() - kMemberColumnCount;
    if (offset)
        header->resizeSection(0, 56);
    for (int c = 0; c < kMemberColumnCount; ++c)
        header->resizeSection(c + offset, widths[c]);
    return table;
}

void showSort(QTableView* table, const MemberTableModel* model, MemberSort sort)
{
    // Only sets the arrow. Sorting is never enabled on the view, so the rows must have been
    // ordered before they reached the model.
    table->horizontalHeader()->setSortIndicator(model->sectionOf(sort.column),
                                                sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QPushButton* iconButton(const char* text, const char* name, icons::Kind icon, quint32 colour)
{
    QPushButton* button =
        list_dialog::actionButton(QString::fromUtf8(text), QString::fromLatin1(name), colour);
    // The application's style sheet fills every button, so the icon is white on any of them.
    button->setIcon(icons::icon(icon, Qt::white, 18));
    return button;
}

// A modal dialog's name, title and size; gives its column, headed by the title line.
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& name, const QString& title, QSize size)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->resize(size);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(buildDialogTitle(title));
    return layout;
}

} // namespace

// ---- members dialog ----

ShiftFlexDialog::ShiftFlexDialog(QList<Employee> employees, const QStringList& members, QWidget* parent)
    : QDialog(parent)
    , _employees(std::move(employees))
    , _workingSet(members)
    , _model(new MemberTableModel(false, this))
    , _table(memberTable(QStringLiteral("shiftFlexMembersTable"), _model))
    , _empty(new QLabel(QStringLiteral("当前名单为空，点击左下角“添加”选择在职人员")))
{
    closeOnOutsideTap(this);
    QVBoxLayout* layout =
        dialogColumn(this, QStringLiteral("shiftFlexDialog"),
                     QStringLiteral("轮班制/弹性工作人员设置（自然天计假）"), QSize(760, 560));
    auto* heading = new QLabel(QStringLiteral("已设置名单（人员ID、姓名、部门、职位、身份、工龄）"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (const std::optional<MemberColumn> column = _model->columnAt(section))
            _sort = nextSort(_sort, *column);
        sortSelected();
    });
    layout->addWidget(_table, 1);
    _empty->setObjectName(QStringLiteral("shiftFlexEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    layout->addWidget(_empty, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* edit = iconButton("修改列表", "shiftFlexEditButton", icons::Kind::Pencil, theme::primary);
    connect(edit, &QPushButton::clicked, this, [this] { onAddPressed(); });
    QPushButton* cancel =
        list_dialog::actionButton(QStringLiteral("取消"), QStringLiteral("shiftFlexCancelButton"), 0);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _saveButton = list_dialog::actionButton(QStringLiteral("保存"), QStringLiteral("shiftFlexSaveButton"), 0);
    connect(_saveButton, &QPushButton::clicked, this, &ShiftFlexDialog::_save);
    buttons->addWidget(edit);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(_saveButton);
    layout->addLayout(buttons);
    // Comes after both the table and the label are in the layout: setVisible(true) on a widget
    // without a parent would open it as a window of its own.
    sortSelected();
}

void ShiftFlexDialog::sortSelected()
{
    // Rebuilt from the working set each time, so a new sort and a new set are handled alike. The
    // result is also empty when the set has ids but none matches an employee.
    QList<int> rows = shownMembers(_employees, _workingSet, _sort);
    const bool empty = rows.isEmpty();
    _model->setRows(_employees, std::move(rows));
    showSort(_table, _model, _sort);
    _table->setVisible(!empty);
    _empty->setVisible(empty);
}

// _picker turns null by itself once the closed picker is deleted, which lets the button open the
// next one.
void ShiftFlexDialog::onAddPressed()
{
    // A second click while the picker opens would open a second one.
    if (!_picker)
        _showShiftFlexAddDialog(_employees, _workingSet);
}

void ShiftFlexDialog::_showShiftFlexAddDialog(QList<Employee> employees, OrderedIdSet workingSet)
{
    auto* picker = new ShiftFlexAddDialog(std::move(employees), std::move(workingSet), this);
    _picker = picker;
    // Taken in the closing itself, so that no event can reach "保存" before the set has.
    connect(picker, &QDialog::accepted, this, [this, picker] {
        // The picker is still alive here: finished only schedules its deletion, which runs when
        // control is back in the event loop.
        _workingSet = picker->picker().picked();
        sortSelected();
    });
    connect(picker, &QDialog::finished, picker, &QObject::deleteLater);
    picker->open();
}

// Hands over the ids in the order they were added, not in the table's sort order, including ids
// that match no employee and are not shown. The button goes off before the signal because a
// directly connected slot runs inside the emit.
void ShiftFlexDialog::_save()
{
    _saveButton->setEnabled(false);
    emit saveRequested(_workingSet.ids());
}

// ---- picker ----

ShiftFlexAddDialog::ShiftFlexAddDialog(QList<Employee> employees, OrderedIdSet workingSet, QWidget* parent)
    : QDialog(parent)
    , _picker(std::make_unique<ShiftFlexPicker>(std::move(employees), std::move(workingSet)))
    , _model(new MemberTableModel(true, this))
    , _table(memberTable(QStringLiteral("shiftFlexPickerTable"), _model))
    , _selectAll(new QCheckBox(QStringLiteral("选中列表所有人员")))
    , _name(new QLineEdit)
{
    closeOnOutsideTap(this);
    QVBoxLayout* layout =
        dialogColumn(this, QStringLiteral("shiftFlexAddDialog"),
                     QStringLiteral("添加在职人员（可筛选并全选当前列表）"), QSize(840, 680));

    auto* filters = new QHBoxLayout;
    static const char* const labels[] = {"部门", "职位", "身份"};
    static const char* const names[] = {"shiftFlexDepartmentCombo", "shiftFlexPositionCombo",
                                        "shiftFlexIdentityCombo"};
    for (int c = 0; c < ShiftFlexPicker::kChoiceCount; ++c) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(names[c]));
        box->addItems(_picker->options(ShiftFlexPicker::Choice(c)));
        box->setMinimumWidth(120);
        // activated comes only from the user's choice, not from setCurrentIndex, so applyFilters
        // can set the box without ending up here again.
        connect(box, &QComboBox::activated, this, [this, c, box] {
            _picker->choose(ShiftFlexPicker::Choice(c), box->currentText());
            applyFilters();
        });
        _choices[c] = box;
        filters->addWidget(buildLabelledField(QString::fromUtf8(labels[c]), box), 1);
    }
    layout->addLayout(filters);

    auto* pickRow = new QHBoxLayout;
    _selectAll->setObjectName(QStringLiteral("shiftFlexSelectAll"));
    // The ticks change but not the rows, so the check state is refreshed without a model reset.
    // clicked, unlike toggled, is not emitted by setChecked.
    connect(_selectAll, &QCheckBox::clicked, this, [this](bool on) {
        _picker->setSelectAll(on);
        _model->pickedChanged();
    });
    pickRow->addWidget(_selectAll);
    QPushButton* clear = iconButton("清空", "shiftFlexClearButton", icons::Kind::Sweep, 0);
    connect(clear, &QPushButton::clicked, this, [this] {
        // Clearing the picker does not touch the name field, and applyFilters does not write it
        // either, so it is emptied separately.
        _picker->clear();
        _name->clear();
        applyFilters();
    });
    pickRow->addWidget(clear);
    pickRow->addStretch(1);
    layout->addLayout(pickRow);

    // The model asks the picker whenever it needs a tick, so pickedChanged is enough after a
    // change to the picked set.
    _model->isPicked = [this](const QString& id) { return _picker->picked().contains(id); };
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortDisplayed(section); });
    // Only the checkbox column toggles: there columnAt gives nothing, while a click on a member
    // column returns early. The new state is the opposite of what the picked set holds at that
    // moment.
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const Employee* employee = _model->employeeAt(index.row());
        if (!employee || _model->columnAt(index.column()))
            return;
        _picker->setPicked(employee->id, !_picker->picked().contains(employee->id));
        _model->pickedChanged();
    });
    layout->addWidget(_table, 1);

    auto* searchRow = new QHBoxLayout;
    _name->setObjectName(QStringLiteral("shiftFlexNameField"));
    _name->setPlaceholderText(QStringLiteral("输入姓名后点击搜索"));
    QPushButton* search = iconButton("搜索", "shiftFlexSearchButton", icons::Kind::Search, theme::primary);
    const auto runSearch = [this] {
        _picker->search(_name->text());
        applyFilters();
    };
    connect(search, &QPushButton::clicked, this, runSearch);
    connect(_name, &QLineEdit::returnPressed, this, runSearch);
    searchRow->addWidget(new QLabel(QStringLiteral("姓名搜索")));
    searchRow->addWidget(_name, 1);
    searchRow->addWidget(search);
    layout->addLayout(searchRow);

    auto* buttons = new QHBoxLayout;
    QPushButton* cancel =
        list_dialog::actionButton(QStringLiteral("取消"), QStringLiteral("shiftFlexPickerCancelButton"), 0);
    QPushButton* ok =
        list_dialog::actionButton(QStringLiteral("确定"), QStringLiteral("shiftFlexPickerOkButton"), 0);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    applyFilters();
}

ShiftFlexAddDialog::~ShiftFlexAddDialog() = default;

// Computes no rows itself: the picker must have been changed first, since its choose, search and
// clear already filter and sort. The model is reset because the set of rows may differ.
void ShiftFlexAddDialog::applyFilters()
{
    for (int c = 0; c < ShiftFlexPicker::kChoiceCount; ++c) {
        const QSignalBlocker blocker(_choices[c]);
        // indexOf gives -1 for a value that is not among the options; max turns that into 0, the
        // entry for no filter.
        _choices[c]->setCurrentIndex(
            std::max(0, int(_picker->options(ShiftFlexPicker::Choice(c))
                                .indexOf(_picker->choice(ShiftFlexPicker::Choice(c))))));
    }
    {
        const QSignalBlocker blocker(_selectAll);
        _selectAll->setChecked(_picker->selectAll());
    }
    _model->setRows(_picker->employees(), _picker->displayed());
    showSort(_table, _model, _picker->sort());
}

void ShiftFlexAddDialog::sortDisplayed(int section)
{
    // The checkbox column does not sort; the header's own flip of the arrow is undone.
    if (const std::optional<MemberColumn> column = _model->columnAt(section)) {
        // sortBy reorders the rows already displayed, so the filters and the picks stay as they
        // are and the filter controls need no update.
        _picker->sortBy(*column);
        _model->setRows(_picker->employees(), _picker->displayed());
    }
    showSort(_table, _model, _picker->sort());
}
