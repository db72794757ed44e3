/*
 * Shows the editor's list and form and sends the user's actions back to it, holding no copy of the
 * form's values. Controls write into the editor's form or call its methods, and refresh() then
 * copies the editor's state into the controls and rebuilds the rows, also whenever the editor
 * emits changed(). Each row carries its position in the whole list, so a filtered row still
 * deletes the right entry. The editor is held by a QPointer and checked before use, and the
 * coroutines that use members after a wait check the dialog too.
 */
#include "widgets/system_management/holiday_dialog.h"

#include "widgets/date_time_pickers.h"
#include "widgets/icons.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/holiday_calendar_editor.h"
#include "widgets/system_management/holiday_rules.h"
#include "widgets/system_management/list_dialog_parts.h"
#include "widgets/theme.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using corvane::Json;
using namespace system_management;

// The listed entries: "start 至 end" over "类型" and the type, then the delete button.
struct HolidayRow {
    qsizetype position; // in the whole list
    QString text;
    bool workDay;
};

// Feeds the table from the rows refresh() builds; it sees only finished text and a flag, never the
// JSON.
class HolidayListModel final : public list_dialog::ListRowsModel<HolidayRow> {
public:
    using ListRowsModel::ListRowsModel;

protected:
    QVariant rowData(const HolidayRow& row, int role) const override
    {
        if (role == Qt::DisplayRole)
            return row.text;
        // `workDay` is true only for the exact text 工作日, so an entry with another type gets the
        // weekend icon.
        if (role == Qt::DecorationRole)
            return row.workDay ? icons::icon(icons::Kind::Work, QColor::fromRgba(theme::primary))
                               : icons::icon(icons::Kind::Weekend, QColor::fromRgba(theme::success));
        return {};
    }
};

namespace {

const QString kBothEmpty = QStringLiteral("开始日期和结束日期至少选择一个");
const QString kWorkDay = QStringLiteral("工作日");
// Pixels per row. The list's minimum height is three rows, 156 pixels, plus the table's frame at
// top and bottom.
constexpr int kRowHeight = 52;

QPushButton* actionButton(const char* text, const char* name, QRgb colour)
{
    return list_dialog::actionButton(QString::fromUtf8(text), QString::fromLatin1(name), colour);
}

// The text never changes; _addHolidayRecord() and _selectDate() only show or hide the label.
QLabel* fieldError(const char* name)
{
    auto* label = new QLabel(kBothEmpty);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::error)));
    label->hide();
    return label;
}

// A read-only date field that opens the picker when clicked.
class DateField final : public QLineEdit {
public:
    // `pick` is called both by the calendar icon and by a click in the field. The field is
    // read-only, so its text comes only from refresh().
    DateField(const char* name, std::function<void()> pick)
        : _pick(std::move(pick))
    {
        setObjectName(QString::fromLatin1(name));
        setReadOnly(true);
        setCursor(Qt::PointingHandCursor);
        QAction* calendar = addAction(icons::icon(icons::Kind::Calendar, QColor::fromRgba(theme::primary)),
                                      QLineEdit::TrailingPosition);
        calendar->setObjectName(QString::fromLatin1(name) + QStringLiteral("Pick"));
        QObject::connect(calendar, &QAction::triggered, this, [this] { _pick(); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class finishes its own handling of the release before the picker is asked for.
        QLineEdit::mouseReleaseEvent(event);
        _pick();
    }

private:
    std::function<void()> _pick;
};

} // namespace

// The widgets made in the initialiser list have no parent yet; the layouts give them one as they
// are added. refresh() comes last because it writes to controls created all through this body.
HolidayDialog::HolidayDialog(HolidayCalendarEditor* editor, TabServices services, QWidget* parent)
    : QDialog(parent)
    , _editor(editor)
    , _services(std::move(services))
    , _model(new HolidayListModel(this))
    , _startError(fieldError("holidayStartError"))
    , _endError(fieldError("holidayEndError"))
    , _type(new QComboBox)
    , _filter(new QCheckBox(QStringLiteral("仅显示指定年份")))
    , _year(new QComboBox)
    , _rows(new QTableView)
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("holidayDialog"));
    setWindowTitle(QStringLiteral("放假调休设置"));
    setModal(true);
    resize(500, 800);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("放假调休设置")));
    // The form, the filter and the list scroll together where the screen is too low for
    // them; the buttons below stay on screen.
    QVBoxLayout* body = addScrollingColumn(layout);
    body->setSpacing(layout->spacing());

    auto* form = new QFrame;
    form->setObjectName(QStringLiteral("holidayForm"));
    form->setStyleSheet(QStringLiteral("QFrame#holidayForm { border: 1px solid %1; border-radius: 8px; }")
                            .arg(theme::css(theme::divider)));
    auto* formLayout = new QVBoxLayout(form);
    auto* formTitle = new QLabel(QStringLiteral("添加新记录"));
    formTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    formLayout->addWidget(formTitle);
    // The picker runs as a coroutine the click does not wait for. Start and end share
    // _selectDate(), told apart by its flag.
    _start = new DateField("holidayStartField", [this] {
        QCoro::Task<void> pick = _selectDate(true);
        Q_UNUSED(pick);
    });
    _end = new DateField("holidayEndField", [this] {
        QCoro::Task<void> pick = _selectDate(false);
        Q_UNUSED(pick);
    });
    _start->setPlaceholderText(QStringLiteral("开始日期"));
    _end->setPlaceholderText(QStringLiteral("结束日期"));
    auto* dates = new QHBoxLayout;
    // Builds one column per date, caption over field over error label; the equal stretch gives
    // both the same share of the width.
    for (auto [field, error, label] :
         {std::tuple{_start, _startError, "开始日期"}, std::tuple{_end, _endError, "结束日期"}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf8(label)));
        column->addWidget(field);
        column->addWidget(error);
        dates->addLayout(column, 1);
    }
    formLayout->addLayout(dates);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("类型")));
    _type->setObjectName(QStringLiteral("holidayTypeCombo"));
    _type->addItems({kWorkDay, QStringLiteral("休息日")});
    // `activated` fires for the user's choice only, so setCurrentText() in refresh() does not
    // write back into the form.
    connect(_type, &QComboBox::activated, this, [this] {
        if (_editor)
            _editor->form().type = _type->currentText();
    });
    typeRow->addWidget(_type, 1);
    formLayout->addLayout(typeRow);

    const list_dialog::ErrorLine errorLine = list_dialog::buildErrorLine(QStringLiteral("holiday"));
    _errorLine = errorLine.frame;
    _errorText = errorLine.text;
    // Writing through form() emits no changed(), so this handler and those for clearing, the
    // filter and the year call refresh() themselves.
    connect(errorLine.close, &QPushButton::clicked, this, [this] {
        if (_editor)
            _editor->form().errorText.reset();
        refresh();
    });
    formLayout->addWidget(errorLine.place);

    auto* formButtons = new QHBoxLayout;
    QPushButton* add = actionButton("添加记录", "holidayAddButton", theme::primary);
    QPushButton* clear = actionButton("清空", "holidayClearButton", theme::success);
    connect(add, &QPushButton::clicked, this, [this] { _addHolidayRecord(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        if (!_editor)
            return;
        // Clears the dates only; the chosen type stays.
        _editor->form().startDate.clear();
        _editor->form().endDate.clear();
        refresh();
    });
    formButtons->addWidget(add);
    formButtons->addWidget(clear);
    formButtons->addStretch(1);
    formLayout->addLayout(formButtons);
    auto* note = new QLabel(QStringLiteral("单日可以在开始日期或结束日期只设一个"));
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::secondaryText)));
    formLayout->addWidget(note);
    body->addWidget(form);

    auto* filterRow = new QHBoxLayout;
    _filter->setObjectName(QStringLiteral("holidayYearFilter"));
    // `clicked` rather than `toggled`: refresh() calls setChecked(), which emits `toggled` on a
    // change and would call refresh() again from within itself.
    connect(_filter, &QCheckBox::clicked, this, [this](bool on) {
        if (_editor)
            _editor->form().yearFilterOn = on;
        refresh();
    });
    filterRow->addWidget(_filter);
    filterRow->addWidget(new QLabel(QStringLiteral("年份")));
    _year->setObjectName(QStringLiteral("holidayYearCombo"));
    // Each item carries its year as data, which is how refresh() finds it again. A filter year of
    // 2024 is put in front of 2025 at index 0, one of 2036 behind 2035 at index 11.
    for (int year = 2025; year <= 2035; ++year)
        _year->addItem(QString::number(year), year);
    // A current year outside the offered ones is shown as an item of its own at its place.
    if (const int current = _editor ? _editor->form().filterYear : 2025; current < 2025 || current > 2035)
        _year->insertItem(current < 2025 ? 0 : _year->count(), QString::number(current), current);
    connect(_year, &QComboBox::activated, this, [this] {
        if (_editor)
            _editor->form().filterYear = _year->currentData().toInt();
        refresh();
    });
    filterRow->addWidget(_year);
    filterRow->addStretch(1);
    body->addLayout(filterRow);

    _rows->setObjectName(QStringLiteral("holidayRows"));
    _rows->setModel(_model);
    RowActionsDelegate* remove = list_dialog::setUpTable(_rows, kRowHeight);
    // The delegate reports the visible row. With the filter leaving positions 1 and 3, a click in
    // row 1 must remove position 3, so the model translates it first; a negative position is
    // ignored.
    connect(remove, &RowActionsDelegate::actionTriggered, this, [this](int row, int) {
        const int position = int(_model->positionAt(row));
        if (_editor && position >= 0)
            _editor->removeRecord(position);
    });
    // It fills the rest of the body and scrolls its own rows; a few rows stay in view
    // however low the dialog is.
    _rows->setMinimumHeight(3 * kRowHeight + 2 * _rows->frameWidth());
    body->addWidget(_rows, 1);

    // Export and import are passed in as coroutines and the dismiss button rejects the dialog. The
    // save button comes back unconnected and is wired below.
    const list_dialog::Buttons buttons = list_dialog::buildButtons(
        this, QStringLiteral("holiday"), QStringLiteral("关闭"), QStringLiteral("Close"),
        [this] { return _exchangeFile(true); }, [this] { return _exchangeFile(false); });
    _saveButton = buttons.save;
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> run = _save();
        Q_UNUSED(run);
    });
    layout->addLayout(buttons.row);
    // Additions, removals, imports and the timed clearing of the error line all reach the controls
    // through this signal.
    connect(editor, &HolidayCalendarEditor::changed, this, &HolidayDialog::refresh);
    refresh();
}

void HolidayDialog::refresh()
{
    if (!_editor)
        return;
    // `as_const` picks the read-only form() overload, since this method must only read the form.
    const HolidayFormState& form = std::as_const(*_editor).form();
    const Json& records = _editor->records();
    _start->setText(form.startDate);
    _end->setText(form.endDate);
    _type->setCurrentText(form.type);
    _errorLine->setVisible(form.errorText.has_value());
    _errorText->setText(form.errorText.value_or(QString()));
    _filter->setChecked(form.yearFilterOn);
    // findData() would give -1, an empty box, for a year without an item; the constructor adds one
    // for a filter year outside the offered range.
    _year->setCurrentIndex(_year->findData(form.filterYear));
    QList<HolidayRow> rows;
    // Rows are rebuilt from scratch each time, so their positions match the list again after a
    // removal has shifted the entries.
    for (int position : filteredHolidayRecords(records, form.yearFilterOn, form.filterYear)) {
        const Json& entry = records[size_t(position)];
        const QString type = holidayText(entry, "type");
        // The line break puts the type on a second line under the dates.
        rows.append({position,
                     holidayText(entry, "startDate") + QStringLiteral(" 至 ") +
                         holidayText(entry, "endDate") + QStringLiteral("\n类型") + type,
                     type == kWorkDay});
    }
    // The model takes the rows over; `rows` is not used after this.
    _model->setRows(std::move(rows));
}

QCoro::Task<void> HolidayDialog::_selectDate(bool start)
{
    // Watches the dialog itself, which may be destroyed while the picker is open.
    QPointer<HolidayDialog> self(this);
    const QDate first(2020, 1, 1);
    const QDate last(2030, 1, 1);
    // A today past the last day opens the picker at its last day.
    const QDate today = _services.clock.today();
    const std::optional<QDate> chosen = co_await pickDate(this, std::clamp(today, first, last), first, last);
    // No date chosen leaves both fields and any complaint under them as they were.
    if (!self || !_editor || !chosen)
        co_return;
    // This format is what holidayAddition() parses as an ISO date, and its first four characters
    // are the year that the filter compares.
    const QString text = chosen->toString(QStringLiteral("yyyy-MM-dd"));
    (start ? _editor->form().startDate : _editor->form().endDate) = text;
    // A picked date meets the "at least one" check: its complaint goes at once.
    _startError->hide();
    _endError->hide();
    refresh();
}

void HolidayDialog::_addHolidayRecord()
{
    if (!_editor)
        return;
    const HolidayFormState& form = std::as_const(*_editor).form();
    // Worked out before addRecord(), because `form` refers to the editor's live form, whose dates
    // a successful addition clears. Tested afterwards, every success would look like two empty
    // dates.
    const bool bothEmpty = form.startDate.isEmpty() && form.endDate.isEmpty();
    _startError->setVisible(bothEmpty);
    _endError->setVisible(bothEmpty);
    // Called even with both dates empty: the editor then adds nothing but clears the old error
    // line.
    _editor->addRecord();
}

QCoro::Task<void> HolidayDialog::_save()
{
    QPointer<HolidayDialog> self(this);
    if (!_editor)
        co_return;
    // Keeps a second click from starting another save while this one waits.
    _saveButton->setEnabled(false);
    co_await _editor->save();
    // The editor's save() catches standard exceptions and reports them as messages, so control
    // returns here after those too. The dialog may have been destroyed during the wait, hence the
    // check.
    if (self)
        accept();
}

QCoro::Task<void> HolidayDialog::_exchangeFile(bool exporting)
{
    if (!_editor)
        co_return;
    // The dialog passes itself as the parent for the file chooser and the place for the result
    // messages.
    if (exporting)
        co_await _editor->exportRecords(this);
    else
        co_await _editor->importRecords(this);
}
