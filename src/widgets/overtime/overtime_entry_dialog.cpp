/*
 * Runs the form for one overtime entry: enterRecord opens the dialog, suspends until it closes and
 * hands back the record that _save built, or nothing. Text fields hold their own values, while the
 * dates and times live in four optionals, which _pick and _clear change and _pushMoments shows in
 * read-only fields. Typing an id or a name, or picking a suggestion, can fill in the employee. The
 * pickers and the employee chooser are awaited too, so the dialog may be gone when they return;
 * these coroutines check a QPointer before touching it again.
 */
#include "widgets/overtime/overtime_entry_dialog.h"
#include "widgets/page_parts.h"

#include "services/employee_search.h"
#include "utils/dialog_await.h"
#include "widgets/date_time_pickers.h"
#include "widgets/outside_tap.h"
#include "widgets/overtime/overtime_entry_rules.h"
#include "widgets/page_parts.h"
#include "widgets/suggestion_list.h"
#include "widgets/theme.h"

#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Holds an employee's position in the list the completer was built from, apart from the text that
// is shown and matched.
constexpr int employeeRole = Qt::UserRole + 1;

QLineEdit* lineEdit(const QString& objectName, const QString& hint = {})
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    return field;
}

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit would
// then press one. Both flags are off, so Enter while typing does not save or cancel.
QPushButton* button(const QString& text, const QString& objectName)
{
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QString fmtDate(const std::optional<QDate>& date)
{
    return date ? corvane::dateText(*date) : QString();
}

// Only for display, in the short form of the user's locale; an unset time shows as an empty field.
QString fmtTime(const std::optional<QTime>& time)
{
    return time ? QLocale().toString(*time, QLocale::ShortFormat) : QString();
}

// One model row per employee, so that namesakes stay apart; the row keeps its position.
QCompleter* employeeCompleter(const QList<Employee>& employees, bool byName, QObject* parent)
{
    auto* model = new QStandardItemModel(parent);
    for (qsizetype i = 0; i < employees.size(); ++i) {
        auto* item = new QStandardItem(byName ? employees.at(i).name : employees.at(i).id);
        // A filtered popup has its own row numbers, so the position in the list travels with the
        // item. If only employees 2 and 5 match, the second suggestion is row 1 but carries 5.
        item->setData(qlonglong(i), employeeRole);
        model->appendRow(item);
    }
    auto* completer = new QCompleter(model, parent);
    // Typed text may stand anywhere in the id or name, not just at its start, and letter case is
    // ignored.
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    guardSuggestions(completer);
    return completer;
}

} // namespace

OvertimeEntryDialog::OvertimeEntryDialog(QList<Employee> employees,
                                         std::optional<OvertimeRecord> initialRecord, corvane::Clock clock,
                                         QWidget* parent)
    : ButtonClosedDialog(parent)
    , _employees(std::move(employees))
    , _initialRecord(std::move(initialRecord))
    , _clock(std::move(clock))
{
    setObjectName(QStringLiteral("overtimeEntryDialog"));
    setWindowTitle(QStringLiteral("录入加(值)班信息"));
    // The fields must exist before _setupLookup connects them and before the record is copied in.
    _buildLayout();
    _setupLookup();
    if (_initialRecord) {
        const overtime::EntryForm form = overtime::formFromRecord(*_initialRecord);
        // setText does not emit textEdited, so filling in the record starts no lookup and the
        // stored name is not replaced by one from the employee list.
        _idField->setText(form.employeeId);
        _nameField->setText(form.employeeName);
        _overtimeDaysField->setText(form.overtimeDays);
        _compensatoryDaysField->setText(form.compensatoryDays);
        _reasonEdit->setText(form.reason);
        _startDate = form.startDate;
        _startTime = form.startTime;
        _endDate = form.endDate;
        _endTime = form.endTime;
    }
    _pushMoments();
}

QCoro::Task<std::optional<OvertimeRecord>>
OvertimeEntryDialog::enterRecord(QWidget* parent, QList<Employee> employees, corvane::Clock clock,
                                 std::optional<OvertimeRecord> initialRecord)
{
    // The dialog may be destroyed with its parent while this coroutine is suspended; the QPointer
    // then turns null and the result is nothing.
    QPointer<OvertimeEntryDialog> dialog =
        new OvertimeEntryDialog(std::move(employees), std::move(initialRecord), std::move(clock), parent);
    const int result = co_await openAndAwait(dialog);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    // Accepted is set by _save alone, after it has stored the record, so there is one to copy out
    // here.
    co_return dialog->savedRecord();
}

// Builds the form inside a scroll area with the buttons below it, so the buttons stay in reach
// when the form has to scroll. The size is worked out last, once the parts that it depends on are
// in place.
void OvertimeEntryDialog::_buildLayout()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("overtimeEntryContent"));
    content->setFixedWidth(700);
    auto* form = new QVBoxLayout(content);
    // Kept for _setError, which passes it to growToContent.
    _form = form;
    form->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("录入加(值)班信息"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    form->addWidget(title);

    _idField = lineEdit(QStringLiteral("employeeIdField"), QStringLiteral("请输入员工ID"));
    _nameField = lineEdit(QStringLiteral("employeeNameField"), QStringLiteral("请输入姓名"));
    auto* employeeRow = new QHBoxLayout;
    employeeRow->addWidget(buildLabelledField(QStringLiteral("员工ID"), _idField), 1);
    employeeRow->addWidget(buildLabelledField(QStringLiteral("姓名"), _nameField), 1);
    form->addLayout(employeeRow);

    _startDateEdit = lineEdit(QStringLiteral("startDateField"));
    _endDateEdit = lineEdit(QStringLiteral("endDateField"));
    _startTimeField = lineEdit(QStringLiteral("startTimeField"));
    _endTimeField = lineEdit(QStringLiteral("endTimeField"));
    auto* moments = new QGridLayout;
    moments->addWidget(buildLabelledField(QStringLiteral("加(值)班开始日期"), _startDateEdit), 0, 0);
    moments->addWidget(buildLabelledField(QStringLiteral("加(值)班结束日期"), _endDateEdit), 1, 0);
    moments->addWidget(buildLabelledField(QStringLiteral("加(值)班开始时间"), _startTimeField), 0, 1);
    moments->addWidget(buildLabelledField(QStringLiteral("加(值)班结束时间"), _endTimeField), 1, 1);
    // The user cannot type in these four; a click or key on them goes through eventFilter to
    // _pick, so their text comes only from _pushMoments.
    for (QLineEdit* field : {_startDateEdit, _endDateEdit, _startTimeField, _endTimeField}) {
        field->setReadOnly(true);
        field->setCursor(Qt::PointingHandCursor);
        field->installEventFilter(this);
    }
    form->addLayout(moments);

    const QString dayHint = QStringLiteral("根据本单位规定手动输入");
    _overtimeDaysField = lineEdit(QStringLiteral("overtimeDaysField"), dayHint);
    _compensatoryDaysField = lineEdit(QStringLiteral("compensatoryDaysField"), dayHint);
    // A hint for on-screen keyboards only. It does not restrict what can be typed, so the text
    // still has to be checked when saving.
    for (QLineEdit* field : {_overtimeDaysField, _compensatoryDaysField})
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* dayRow = new QHBoxLayout;
    dayRow->addWidget(buildLabelledField(QStringLiteral("加(值)班天数"), _overtimeDaysField), 1);
    dayRow->addWidget(buildLabelledField(QStringLiteral("可补休天数"), _compensatoryDaysField), 1);
    form->addLayout(dayRow);

    _reasonEdit = lineEdit(QStringLiteral("reasonField"));
    form->addWidget(buildLabelledField(QStringLiteral("加(值)班原因/事项"), _reasonEdit));

    _errorLabel = new QLabel;
    _errorLabel->setObjectName(QStringLiteral("errorLabel"));
    // Plain text, so that an error holding characters such as < is shown as written and not read
    // as markup.
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    _errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::error)));
    // Its line is kept while hidden and the spare height goes below it, so nothing above moves
    // when an error appears.
    QSizePolicy keepsLine = _errorLabel->sizePolicy();
    keepsLine.setRetainSizeWhenHidden(true);
    _errorLabel->setSizePolicy(keepsLine);
    // The label is still empty here, so one line of its font is set as the least height to hold
    // free.
    _errorLabel->setMinimumHeight(_errorLabel->fontMetrics().height());
    _errorLabel->hide();
    form->addWidget(_errorLabel);
    form->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("overtimeEntryScroll"));
    scroll->setWidget(content);
    // Resizable, so that the form grows when the error line appears; its width stays fixed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The dialog's white shows through instead of the scroll area's window grey.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Horizontal scrolling is off, so the width must hold the 700 of the form and the vertical bar
    // beside it; otherwise the bar would cover part of the fields.
    scroll->setMinimumWidth(700 + scroll->verticalScrollBar()->sizeHint().width());

    QPushButton* clear = buildTextButton(QStringLiteral("清空"), QStringLiteral("clearButton"));
    QPushButton* cancel = buildTextButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    auto* save = button(QStringLiteral("保存"), QStringLiteral("saveButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    // Open tall enough for the whole form and its error line, within the screen; a
    // smaller window scrolls.
    const int formHeight = content->sizeHint().height() + _errorLabel->sizeHint().height() + form->spacing();
    // Swaps the scroll area's own height hint for the height of the form: with a layout hint of
    // 400, a scroll hint of 300 and a form of 600, the dialog opens at 700.
    int height = layout->sizeHint().height() - scroll->sizeHint().height() + formHeight;
    // At most nine tenths of the usable screen height: 1000 available pixels allow 900.
    if (const QScreen* shown = screen())
        height = qMin(height, shown->availableGeometry().height() * 9 / 10);
    resize(layout->sizeHint().width(), height);

    connect(clear, &QPushButton::clicked, this, [this] { _clear(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
}

// Gives both employee fields a suggestion list and a lookup on typing. textEdited is used rather
// than textChanged because it fires for the user's edits but not for setText; the two fields can
// so fill each other without setting off another lookup.
void OvertimeEntryDialog::_setupLookup()
{
    auto connectCompleter = [this](QLineEdit* field, bool byName) {
        QCompleter* completer = employeeCompleter(_employees, byName, this);
        field->setCompleter(completer);
        connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                [this](const QModelIndex& index) {
                    const qsizetype row = index.data(employeeRole).toLongLong();
                    // The position was stored when the completer was built from _employees, so
                    // that list must keep its order and size as long as the dialog lives.
                    if (row >= 0 && row < _employees.size())
                        _setEmployee(_employees.at(row));
                });
    };
    connectCompleter(_idField, false);
    connectCompleter(_nameField, true);
    connect(_idField, &QLineEdit::textEdited, this, [this](const QString& text) { _onIdEdited(text); });
    connect(_nameField, &QLineEdit::textEdited, this, [this](const QString& text) { _onNameEdited(text); });
}

void OvertimeEntryDialog::_setEmployee(const Employee& employee)
{
    // Without a selection, as the fields always show the dialog's values.
    _idField->setText(employee.id);
    _nameField->setText(employee.name);
}

// Fills in the name alone: rewriting the id while the user types in it would move the cursor to
// the end. An id that is not found leaves the name as it was.
void OvertimeEntryDialog::_onIdEdited(const QString& text)
{
    if (const auto employee = employee_search::findEmployeeById(_employees, text))
        _nameField->setText(employee->name);
}

// A single match fills both fields and several open the chooser; with no match the id stays
// unchanged.
void OvertimeEntryDialog::_onNameEdited(const QString& text)
{
    const employee_search::NameLookup lookup = employee_search::lookupByName(_employees, text);
    if (lookup.kind == employee_search::NameLookup::One)
        _setEmployee(lookup.employees.first());
    else if (lookup.kind == employee_search::NameLookup::Several)
        _chooseEmployee(lookup.employees);
}

// Takes the list by value because the caller returns at the first suspension and its lookup result
// is gone by then. The caller drops the task: a QCoro task starts at once and runs on without its
// handle.
QCoro::Task<void> OvertimeEntryDialog::_chooseEmployee(QList<Employee> choices)
{
    QPointer<OvertimeEntryDialog> self(this);
    auto* chooser = new QDialog(this);
    chooser->setObjectName(QStringLiteral("employeeChooser"));
    chooser->setWindowTitle(QStringLiteral("选择员工"));
    chooser->setModal(true);
    // It watches only while the chooser is the active modal widget, which setModal makes possible.
    // An outside press calls reject(), so it ends with result 0 like the cancel button.
    closeOnOutsideTap(chooser);
    auto* layout = new QVBoxLayout(chooser);
    auto* title = new QLabel(QStringLiteral("选择员工"));
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    layout->addWidget(title);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("employeeChoiceList"));
    for (const Employee& employee : choices) {
        // Name and detail share one item on two lines. The choice is read from the row and not
        // from this text, so the entries must stay in the order of choices.
        list->addItem(employee.name + QLatin1Char('\n') + employee_search::choiceDetail(employee));
    }
    layout->addWidget(list);
    auto* cancel = button(QStringLiteral("取消"), QStringLiteral("chooserCancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Result 0 is "取消" (or Esc); an entry closes with its position plus one.
    connect(cancel, &QPushButton::clicked, chooser, [chooser] { chooser->done(0); });
    connect(list, &QListWidget::itemClicked, chooser,
            [chooser, list](QListWidgetItem* item) { chooser->done(list->row(item) + 1); });

    const int result = co_await openAndAwait(chooser);
    // The third entry is row 2, closes with 3 and is read back as choices.at(2). The check on self
    // comes first, since _setEmployee would otherwise write to a destroyed dialog.
    if (!self || result <= 0 || result > choices.size())
        co_return;
    _setEmployee(choices.at(result - 1));
}

bool OvertimeEntryDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    const bool isPickerField = field && (field == _startDateEdit || field == _endDateEdit ||
                                         field == _startTimeField || field == _endTimeField);
    if (isPickerField) {
        // Acts on the release, when the press is over, so the picker does not open while the
        // button is still down.
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool key =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space);
        if (click || key) {
            _pick(field);
            // The event ends here, so neither the field nor the dialog handles the same click or
            // key again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the picker that fits the field and stores the choice in the matching optional. A picker
// closed without a choice leaves the earlier value in place.
QCoro::Task<void> OvertimeEntryDialog::_pick(QLineEdit* field)
{
    QPointer<OvertimeEntryDialog> self(this);
    const QDate first(2000, 1, 1);
    const QDate last(2100, 1, 1);
    const corvane::Moment now = _clock.now();
    if (field == _startDateEdit) {
        const auto day = co_await pickDate(this, now.date(), first, last);
        if (self && day)
            _startDate = day;
    } else if (field == _endDateEdit) {
        // Starts from the chosen start date, as the end is usually on or near it, and from today
        // while there is none.
        const auto day = co_await pickDate(this, _startDate.value_or(now.date()), first, last);
        if (self && day)
            _endDate = day;
    } else {
        // Decided before the wait, so that afterwards only the optional to write to has to be
        // chosen.
        const bool start = field == _startTimeField;
        const auto time = co_await pickTime(this, now.dateTime().time());
        if (self && time)
            (start ? _startTime : _endTime) = time;
    }
    if (self)
        _pushMoments();
}

// The one way from the optionals to the screen: code that changes one of them must call this, or
// the field shows the old value. The text is never read back, so the display format does not
// affect the saved record.
void OvertimeEntryDialog::_pushMoments()
{
    _startDateEdit->setText(fmtDate(_startDate));
    _endDateEdit->setText(fmtDate(_endDate));
    _startTimeField->setText(fmtTime(_startTime));
    _endTimeField->setText(fmtTime(_endTime));
}

// No value hides the line, which keeps its space. Text and visibility are set before the dialog
// grows, so that the growth takes the new message into account.
void OvertimeEntryDialog::_setError(const std::optional<QString>& error)
{
    _errorLabel->setText(error.value_or(QString()));
    _errorLabel->setVisible(error.has_value());
    // The line shows in the dialog's own height, not behind a scroll bar of the form.
    if (error)
        growToContent(this, _form);
}

// Empties the form but keeps _initialRecord, so a later save still passes the record being edited
// to buildEntryRecord. clear() emits no textEdited, so no lookup runs in between.
void OvertimeEntryDialog::_clear()
{
    for (QLineEdit* field : {_idField, _nameField, _overtimeDaysField, _compensatoryDaysField, _reasonEdit})
        field->clear();
    _startDate.reset();
    _endDate.reset();
    _startTime.reset();
    _endTime.reset();
    _pushMoments();
    _setError(std::nullopt);
}

void OvertimeEntryDialog::_save()
{
    overtime::EntryForm form;
    // Texts go over as typed, dates and times from the optionals; checking and converting them is
    // left to buildEntryRecord.
    form.employeeId = _idField->text();
    form.employeeName = _nameField->text();
    form.startDate = _startDate;
    form.startTime = _startTime;
    form.endDate = _endDate;
    form.endTime = _endTime;
    form.overtimeDays = _overtimeDaysField->text();
    form.compensatoryDays = _compensatoryDaysField->text();
    form.reason = _reasonEdit->text();
    overtime::EntryOutcome outcome = overtime::buildEntryRecord(form, _initialRecord, _clock.now());
    // On an error the dialog stays open with its input untouched, and _savedRecord is not set.
    if (outcome.error) {
        _setError(outcome.error);
        return;
    }
    // Stored before done(), because closing with Accepted lets enterRecord go on and read it.
    _savedRecord = std::move(outcome.record);
    done(QDialog::Accepted);
}
