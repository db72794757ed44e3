/*
 * Shows the parental-leave form and the list of entries, with the editor object holding the data
 * behind both. Typing and picking write into the editor's form state, and refresh() copies that
 * state back to the widgets, so the dialog keeps no second copy of the entries. The editor's
 * changed signal also leads to refresh(), which rebuilds the rows from the editor's list and the
 * active-only switch. Adding, updating and removing go through the editor, and its save() runs
 * before the dialog closes itself. Dialogs start through openOver(), which asks the editor for
 * leave first.
 */
#include "widgets/system_management/parental_leave_dialog.h"

#include "core/moment.h"
#include "services/parental_entitlement.h"
#include "utils/dialog_await.h"
#include "widgets/date_time_pickers.h"
#include "widgets/employee_completer.h"
#include "widgets/icons.h"
#include "widgets/page_parts.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/list_dialog_parts.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/parental_leave_rules.h"
#include "widgets/theme.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace system_management;

// The listed entries: the child icon, "name (id)" with "  已过期" once expired, two lines of
// details; then the edit and remove buttons.
struct ParentalRow {
    // With the active-only filter on, this differs from the table row, so edits and removals must
    // use it.
    qsizetype position; // in the whole list
    QString title;
    bool expired;
    QString details;
    bool active;
};

class ParentalListModel final : public list_dialog::ListRowsModel<ParentalRow> {
public:
    // Starts above Qt::UserRole to keep clear of Qt's own roles; the row delegate reads each part
    // of an entry through these.
    enum Role { TitleRole = Qt::UserRole + 1, ExpiredRole, DetailsRole, ActiveRole };
    using ListRowsModel::ListRowsModel;

protected:
    QVariant rowData(const ParentalRow& row, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
            // One plain text of the whole entry, title line first. The row delegate does not paint
            // it but draws from the separate roles.
            return QString(row.title + (row.expired ? QStringLiteral("  已过期") : QString()) +
                           QLatin1Char('\n') + row.details);
        case TitleRole:
            return row.title;
        case ExpiredRole:
            return row.expired;
        case DetailsRole:
            return row.details;
        case ActiveRole:
            return row.active;
        default:
            return {};
        }
    }
};

namespace {

constexpr QRgb kInactiveGrey = 0xFF86909C;
// Shared by the table set-up, the size hint and the height sum in refresh(); these must agree or
// rows would be cut off or leave a gap.
constexpr int kRowHeight = 76;

// Draws a listed entry: the title in bold with its orange expiry mark, the details below.
class ParentalRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        // Text and icon are emptied so that the style paints only the cell's background; otherwise
        // the display text would lie under the text drawn below.
        background.text.clear();
        background.icon = QIcon();
        QStyle* style = background.widget ? background.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);

        // Paired with restore() at the end, so the fonts and pens set here do not leak into the
        // next cell.
        painter->save();
        const QRect area = option.rect.adjusted(8, 6, -8, -6);
        const bool active = index.data(ParentalListModel::ActiveRole).toBool();
        // The 28-pixel icon is centred in height: a row of 76 leaves an area of 64 after the
        // margins, so the icon starts (64 - 28) / 2 = 18 below its top.
        painter->drawPixmap(
            area.left(), area.top() + (area.height() - 28) / 2,
            icons::pixmap(icons::Kind::Child, QColor::fromRgba(active ? theme::success : kInactiveGrey), 28));
        // 28 pixels of icon and 12 of gap.
        const int left = area.left() + 40;
        const int width = area.right() - left;
        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        const QString title = index.data(ParentalListModel::TitleRole).toString();
        const QString mark =
            index.data(ParentalListModel::ExpiredRole).toBool() ? QStringLiteral("  已过期") : QString();
        // The mark's width is taken off first, so a long title is shortened with dots while "已过期"
        // stays readable. Without a mark the title has the full width.
        const QString shownTitle =
            boldMetrics.elidedText(title, Qt::ElideRight, width - boldMetrics.horizontalAdvance(mark));
        // drawText() with a point places the baseline there, not the top, hence the ascent is
        // added.
        int baseline = area.top() + boldMetrics.ascent();
        painter->setFont(bold);
        painter->setPen(QColor::fromRgba(theme::titleText));
        painter->drawText(left, baseline, shownTitle);
        if (!mark.isEmpty()) {
            painter->setPen(QColor::fromRgba(theme::warning));
            painter->drawText(left + boldMetrics.horizontalAdvance(shownTitle), baseline, mark);
        }
        // The style sheet sets sizes in pixels, which leaves the point size at -1.
        QFont small = option.font;
        // Scales whichever unit the font uses, since scaling a point size of -1 would give an
        // invalid size. A 14-pixel font becomes 13 (12.6 rounded), and the maximum keeps a tiny
        // font at 1 or more.
        if (small.pixelSize() > 0)
            small.setPixelSize(std::max(1, qRound(small.pixelSize() * 0.9)));
        else
            small.setPointSizeF(small.pointSizeF() * 0.9);
        const QFontMetrics smallMetrics(small);
        painter->setFont(small);
        painter->setPen(QColor::fromRgba(theme::secondaryText));
        // From here the variable runs as the lower edge of the text so far; each pass adds the
        // ascent to reach the baseline, then the descent and a 2-pixel gap.
        baseline += boldMetrics.descent() + 4;
        for (const QString& line :
             index.data(ParentalListModel::DetailsRole).toString().split(QLatin1Char('\n'))) {
            baseline += smallMetrics.ascent();
            painter->drawText(left, baseline, smallMetrics.elidedText(line, Qt::ElideRight, width));
            baseline += smallMetrics.descent() + 2;
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The height is fixed, so details of more lines than fit would not make the row grow.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
    }
};

QPushButton* dialogButton(const char* text, const char* name, quint32 colour)
{
    return list_dialog::actionButton(QString::fromUtf8(text), QString::fromLatin1(name), colour);
}

} // namespace

void ParentalLeaveDialog::openOver(ParentalLeaveEditor& editor, ParentalLeaveEditor::SaveTold told)
{
    // When the editor refuses, no dialog is built and endDialog() is not called, so the two calls
    // stay paired.
    if (!editor.beginDialog(told))
        return;
    auto* dialog = new ParentalLeaveDialog(&editor, editor.services(), editor.host());
    // Connected before the dialog opens, so that its end reaches the editor however it finishes.
    connect(dialog, &QDialog::finished, &editor, &ParentalLeaveEditor::endDialog);
    // A QCoro task starts at once and runs on after its Task object is dropped, so this function
    // returns while the dialog is still open.
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

ParentalLeaveDialog::ParentalLeaveDialog(ParentalLeaveEditor* editor, TabServices services, QWidget* parent)
    : ButtonClosedDialog(parent)
    , _editor(editor)
    , _services(std::move(services))
    , _model(new ParentalListModel(this))
    , _submitButton(new QPushButton)
    , _activeOnly(new QCheckBox(QStringLiteral("仅显示启用")))
    , _rows(new QTableView)
{
    setObjectName(QStringLiteral("parentalLeaveDialog"));
    setWindowTitle(QStringLiteral("育儿假信息设置"));
    resize(760, 840);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("育儿假信息设置")));

    // The error strip, until its close button or a successful step clears it.
    const list_dialog::ErrorLine errorLine = list_dialog::buildErrorLine(QStringLiteral("parental"));
    _errorStrip = errorLine.frame;
    _errorText = errorLine.text;
    errorLine.close->setToolTip(QStringLiteral("清除提示"));
    // The text is cleared in the editor's state, not just in the label, or the next refresh()
    // would bring the message back.
    connect(errorLine.close, &QPushButton::clicked, this, [this] {
        if (_editor)
            _editor->form().errorText.clear();
        refresh();
    });
    // Outside the scrolling column: a message stays in view wherever the column is scrolled.
    layout->addWidget(errorLine.place);
    // The form and the list scroll together; the buttons below stay on screen.
    QVBoxLayout* column = addScrollingColumn(layout);
    column->setSpacing(layout->spacing());

    // The form card.
    auto* form = new QFrame;
    form->setObjectName(QStringLiteral("parentalForm"));
    form->setStyleSheet(QStringLiteral("QFrame#parentalForm { border: 1px solid %1; border-radius: 8px; }")
                            .arg(theme::css(theme::divider)));
    auto* formLayout = new QVBoxLayout(form);
    auto* formHeader = new QHBoxLayout;
    auto* formTitle = new QLabel(QStringLiteral("添加育儿假信息"));
    formTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    formHeader->addWidget(formTitle);
    formHeader->addStretch(1);
    QPushButton* clear =
        buildTextButton(QStringLiteral("清空表单"), QStringLiteral("parentalClearFormButton"));
    // Nothing is refreshed here: the fields follow when the editor emits changed.
    connect(clear, &QPushButton::clicked, this, [this] {
        if (_editor)
            _editor->clearForm();
    });
    formHeader->addWidget(clear);
    formLayout->addLayout(formHeader);

    _employeeId =
        _textField("parentalEmployeeIdField", QStringLiteral("输入员工ID"), &ParentalForm::employeeId);
    _employeeName =
        _textField("parentalEmployeeNameField", QStringLiteral("输入员工姓名"), &ParentalForm::employeeName);
    _childName =
        _textField("parentalChildNameField", QStringLiteral("输入子女姓名"), &ParentalForm::childName);
    _quota = _textField("parentalQuotaField", QString(), &ParentalForm::quota);
    // Only a hint to on-screen keyboards. It checks nothing, so the quota text can still be
    // something other than a number.
    _quota->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _remarks = _textField("parentalRemarksField", QString(), &ParentalForm::remarks);
    _birthDate = new QLineEdit;
    _birthDate->setObjectName(QStringLiteral("parentalBirthDateField"));
    // Read-only, so typed dates cannot occur; the text comes from the editor's state, which the
    // picker fills.
    _birthDate->setReadOnly(true);
    _birthDate->setCursor(Qt::PointingHandCursor);
    // Shared by the calendar icon and the box itself. The task is dropped on purpose, as the
    // coroutine carries on without it.
    const auto pickBirthDate = [this] {
        QCoro::Task<void> pick = _selectBirthDate();
        Q_UNUSED(pick);
    };
    QAction* calendar = _birthDate->addAction(
        icons::icon(icons::Kind::Calendar, QColor::fromRgba(theme::primary)), QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("parentalBirthDateFieldPick"));
    connect(calendar, &QAction::triggered, this, pickBirthDate);
    onDateBoxActivated(_birthDate, pickBirthDate);
    _endDate = new QLineEdit;
    _endDate->setObjectName(QStringLiteral("parentalEndDateField"));
    // Not typed by the user: picking a birth date works it out.
    _endDate->setReadOnly(true);

    _idSuggestions = new EmployeeCompleter(_employeeId, EmployeeCompleter::Ids, this);
    _nameSuggestions = new EmployeeCompleter(_employeeName, EmployeeCompleter::Names, this);
    for (EmployeeCompleter* suggestions : {_idSuggestions, _nameSuggestions}) {
        // A picked employee fills both fields.
        connect(suggestions, &EmployeeCompleter::employeePicked, this, [this](const Employee& employee) {
            if (!_editor)
                return;
            // Both values are set before the single refresh(), so number and name on screen belong
            // to the same employee.
            _editor->form().form.employeeId = employee.id;
            _editor->form().form.employeeName = employee.name;
            refresh();
        });
    }
    // Gives the completers their first employees; it needs both to exist already. Later changes
    // come through employeesChanged.
    _takeEmployees();

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(16);
    const std::pair<const char*, QWidget*> cells[] = {
        {"员工编号", _employeeId},    {"姓名", _employeeName},      {"子女姓名", _childName},
        {"小孩出生日期", _birthDate}, {"结束日期(自动)", _endDate}, {"每周年额度(天)", _quota},
        {"备注", _remarks},
    };
    // Two cells per row: index 3 goes to row 1, column 1. The last of the seven, index 6, starts
    // row 3 and spans both columns, so the remarks get the full width.
    for (int i = 0; i < int(std::size(cells)); ++i)
        fields->addWidget(buildLabelledField(QString::fromUtf8(cells[i].first), cells[i].second, nullptr, 8),
                          i / 2, i % 2, 1, i == int(std::size(cells)) - 1 ? 2 : 1);
    formLayout->addLayout(fields);
    _submitButton->setObjectName(QStringLiteral("parentalSubmitButton"));
    // Keeps Enter in one of the fields from submitting the form.
    _submitButton->setAutoDefault(false);
    _submitButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 16px; }")
            .arg(theme::css(theme::primary)));
    connect(_submitButton, &QPushButton::clicked, this, &ParentalLeaveDialog::_submit);
    auto* submitRow = new QHBoxLayout;
    submitRow->addWidget(_submitButton);
    submitRow->addStretch(1);
    formLayout->addLayout(submitRow);
    column->addWidget(form);

    // The list with its switch.
    auto* listHeader = new QHBoxLayout;
    auto* listTitle = new QLabel(QStringLiteral("已添加的育儿假信息"));
    listTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    listHeader->addWidget(listTitle);
    listHeader->addStretch(1);
    _activeOnly->setObjectName(QStringLiteral("parentalActiveOnlySwitch"));
    // Uses clicked, which only the user sets off. The setChecked() in refresh() does not emit it,
    // so the two cannot call each other in a loop.
    connect(_activeOnly, &QCheckBox::clicked, this, [this](bool on) {
        if (_editor)
            _editor->form().showActiveOnly = on;
        refresh();
    });
    listHeader->addWidget(_activeOnly);
    column->addLayout(listHeader);

    _rows->setObjectName(QStringLiteral("parentalRows"));
    _rows->setModel(_model);
    RowActionsDelegate* actions =
        list_dialog::setUpTable(_rows, kRowHeight,
                                {{QStringLiteral("编辑"), theme::primary, icons::Kind::Pencil},
                                 {QStringLiteral("从列表移除"), theme::error, icons::Kind::Delete}});
    // Only the text column gets this delegate; the buttons' column keeps the one from
    // setUpTable(). The view does not take ownership of a delegate, so the table is given as its
    // parent.
    _rows->setItemDelegateForColumn(0, new ParentalRowDelegate(_rows));
    connect(actions, &RowActionsDelegate::actionTriggered, this, [this](int row, int action) {
        // Turns the shown row into a place in the whole list. If the filter shows only positions 0
        // and 2, row 1 gives 2; a row outside the model gives -1 and is ignored.
        const qsizetype position = _model->positionAt(row);
        if (position < 0)
            return;
        // The number follows the order of the buttons given to setUpTable(): 0 is edit, 1 is
        // remove.
        if (action == 0) {
            if (_editor)
                _editor->loadIntoForm(position);
        } else
            _remove(position);
    });
    // Sized to its rows, so the one scroll bar of the column moves the form and the list.
    _rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed in height, so the layout leaves the value from refresh() alone instead of stretching
    // or squeezing the table.
    _rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(_rows);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    QPushButton* exportButton = dialogButton("导出CSV", "parentalExportButton", theme::primary);
    QPushButton* importButton = dialogButton("导入CSV", "parentalImportButton", theme::success);
    QPushButton* close = dialogButton("关闭", "parentalCloseButton", 0);
    _saveButton = dialogButton("保存", "parentalSaveButton", 0);
    // Export and import share one coroutine, told apart by the flag: true exports.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> run = _exchangeFile(true);
        Q_UNUSED(run);
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> run = _exchangeFile(false);
        Q_UNUSED(run);
    });
    // Ends the dialog with done() itself instead of going through reject() or close().
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> run = _save();
        Q_UNUSED(run);
    });
    for (QPushButton* button : {exportButton, importButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    for (QPushButton* button : {close, _saveButton})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // Connected once the widgets exist, since both slots write into them. The refresh() that
    // follows fills the dialog for the first time from the editor's present state.
    connect(editor, &ParentalLeaveEditor::changed, this, &ParentalLeaveDialog::refresh);
    connect(editor, &ParentalLeaveEditor::employeesChanged, this, &ParentalLeaveDialog::_takeEmployees);
    refresh();
}

// Builds a field tied to one text of the form, which formText selects as a pointer to member, so
// the same handler serves each field.
QLineEdit* ParentalLeaveDialog::_textField(const char* name, const QString& hint,
                                           QString ParentalForm::*formText)
{
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(hint);
    // textEdited comes from user input only. With textChanged, the setText() in refresh() would
    // write back into the state it was reading.
    connect(field, &QLineEdit::textEdited, this, [this, formText](const QString& text) {
        if (_editor)
            _editor->form().form.*formText = text;
    });
    return field;
}

void ParentalLeaveDialog::_takeEmployees()
{
    if (!_editor)
        return;
    _idSuggestions->setEmployees(_editor->employees());
    _nameSuggestions->setEmployees(_editor->employees());
}

// Copies one way, from the editor to the widgets, and can be called at any time; without an editor
// the widgets keep what they show.
void ParentalLeaveDialog::refresh()
{
    if (!_editor)
        return;
    // The constant view picks the read-only form(), as nothing is changed here.
    const ParentalFormState& state = std::as_const(*_editor).form();
    const QList<ParentalLeaveInfo>& infos = _editor->infos();
    _errorStrip->setVisible(!state.errorText.isEmpty());
    _errorText->setText(state.errorText);
    const ParentalForm& form = state.form;
    // A field takes over its text only when the two differ, so the cursor stays while typing.
    for (auto [field, text] :
         {std::pair{_employeeId, &form.employeeId}, std::pair{_employeeName, &form.employeeName},
          std::pair{_childName, &form.childName}, std::pair{_birthDate, &form.birthDate},
          std::pair{_endDate, &form.endDate}, std::pair{_quota, &form.quota},
          std::pair{_remarks, &form.remarks}}) {
        if (field->text() != *text)
            field->setText(*text);
    }
    // An editing id means that an existing entry is in the form, so the same button saves changes
    // instead of adding.
    const bool editing = state.editingId.has_value();
    _submitButton->setText(editing ? QStringLiteral("保存修改") : QStringLiteral("添加到列表"));
    _submitButton->setIcon(icons::icon(editing ? icons::Kind::Save : icons::Kind::Add, Qt::white, 18));
    _activeOnly->setChecked(state.showActiveOnly);
    // Read once, so all rows are judged against the same day.
    const QDate today = _services.clock.today();
    QList<ParentalRow> rows;
    // Yields positions in the whole list, not entries, which lets each row remember where it came
    // from.
    for (const qsizetype position : shownParentalLeaveInfos(infos, state.showActiveOnly)) {
        const ParentalLeaveInfo& info = infos.at(position);
        rows.append({position, parentalRowTitle(info), parental_leave::isParentalInfoExpired(info, today),
                     parentalRowDetails(info), info.active()});
    }
    _model->setRows(std::move(rows));
    // Must follow setRows(), whose new row count it uses. Three rows with a frame of 1 give 3 * 76
    // + 2 = 230 pixels; an empty list leaves just the frame.
    _rows->setFixedHeight(int(_model->rowCount()) * kRowHeight + 2 * _rows->frameWidth());
}

QCoro::Task<void> ParentalLeaveDialog::_selectBirthDate()
{
    // The dialog may be destroyed while the picker is open; the guard then turns null and the
    // coroutine ends without touching a member.
    QPointer<ParentalLeaveDialog> self(this);
    const QDate today = _services.clock.today();
    // The picker opens at today and runs from the start of 1900 to 1 January five years ahead, so
    // birth dates in the future can be chosen.
    const std::optional<QDate> chosen =
        co_await pickDate(this, today, QDate(1900, 1, 1), QDate(today.year() + 5, 1, 1));
    // The guard is tested first because reading _editor needs a living dialog. No chosen day means
    // the form stays as it was.
    if (!self || !_editor || !chosen)
        co_return;
    // A chosen day always sets the end date anew.
    const QString birth = corvane::dateText(*chosen);
    _editor->form().form.birthDate = birth;
    // Replaces the former end date, so the two cannot drift apart after a new pick.
    _editor->form().form.endDate = defaultParentalEndText(birth);
    refresh();
}

// Updates or adds depending on the editing id. The snack bar appears only when the editor reports
// success; a false result shows none here.
void ParentalLeaveDialog::_submit()
{
    if (!_editor)
        return;
    if (std::as_const(*_editor).form().editingId) {
        if (_editor->updateFromForm())
            _services.showSnack(this, QStringLiteral("已保存修改，点击“保存”后才会写入数据"),
                                SnackStyle::Success);
    } else if (_editor->addFromForm())
        _services.showSnack(this, QStringLiteral("已添加到列表，点击“保存”后才会写入数据"),
                            SnackStyle::Success);
}

// Takes a position in the whole list, not a table row. Nothing is asked beforehand, and the
// message reminds the user that the change still waits for "保存".
void ParentalLeaveDialog::_remove(qsizetype position)
{
    if (!_editor)
        return;
    _editor->remove(position);
    _services.showSnack(this, QStringLiteral("已从列表移除，点击“保存”后才会写入数据"), SnackStyle::Warning);
}

QCoro::Task<void> ParentalLeaveDialog::_save()
{
    QPointer<ParentalLeaveDialog> self(this);
    if (!_editor)
        co_return;
    // Stops a second click from starting another save during the wait. The button is not enabled
    // again, because the dialog closes afterwards.
    _saveButton->setEnabled(false);
    co_await _editor->save();
    // The dialog closes whatever the outcome; the reload shows what storage holds.
    if (self)
        done(QDialog::Accepted);
}

// Waits for the editor's exchange with this dialog as its parent widget. No member is used after
// the wait, so unlike _save() it needs no guard pointer.
QCoro::Task<void> ParentalLeaveDialog::_exchangeFile(bool exporting)
{
    if (!_editor)
        co_return;
    if (exporting)
        co_await _editor->exportInfos(this);
    else
        co_await _editor->importInfos(this);
}
