/*
 * Builds the query card's widgets once in the constructor, then refreshes them from values passed
 * to its setters. User actions leave through public child widgets, whose own signals others
 * connect to, and through three signals of the card for date boxes, picked employees and removed
 * year chips. Drop-downs follow one convention: entry 0 means no choice, and setOptions, setChoice
 * and choiceAt all depend on it. Options have to be set before the choice, since the choice is
 * looked up among the entries present. The card remembers the years last drawn, so that repeated
 * pushes do not rebuild the chips.
 */
#include "widgets/data_query/query_form_card.h"

#include "widgets/busy_indicator.h"
#include "widgets/common_widgets.h"
#include "widgets/date_time_pickers.h"
#include "widgets/employee_completer.h"
#include "widgets/icons.h"
#include "widgets/message_slot.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Entry 0 of each drop-down, meaning that the field puts no condition on the query. The code below
// recognises it by its position and not by its text.
const QString kAll = QStringLiteral("全部");

// The label is created without a parent; it gets one when the layout holding it belongs to a
// widget, and that widget then deletes it.
QLabel* fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("role", QStringLiteral("fieldLabel"));
    return label;
}

// A label with a help icon whose tooltip explains the field.
QWidget* labelWithHelp(const QString& text, const QString& help, const QString& name)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(fieldLabel(text));
    auto* icon = new QLabel;
    icon->setObjectName(name);
    icon->setPixmap(icons::pixmap(icons::Kind::Help, QColor::fromRgba(theme::secondaryText), 16));
    icon->setToolTip(help);
    layout->addWidget(icon);
    // The stretch takes up the spare width, which keeps the icon right beside the text instead of
    // drifting off with a wider column.
    layout->addStretch();
    return line;
}

// Stacks the caption over the content. Both become children of the returned box, so they are
// deleted with it, while pointers such as employeeId still refer to the inner field.
QWidget* captioned(QWidget* caption, QWidget* content)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(content);
    return box;
}

QLineEdit* textField(const QString& name, const QString& hint)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// Starts with the single entry for no choice, so the box is usable before setOptions brings the
// real list.
QComboBox* choiceBox(const QString& name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->addItem(kAll);
    return box;
}

// The field is read-only because its text comes from code: a click or Enter asks for a picker, and
// the chosen day is written back with setText. This way no unparsable date can be typed.
QLineEdit* dateBox(const QString& name, const QString& hint)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setPlaceholderText(hint);
    field->setCursor(Qt::PointingHandCursor);
    field->addAction(icons::icon(icons::Kind::Calendar, QColor::fromRgba(theme::secondaryText), 18),
                     QLineEdit::TrailingPosition);
    return field;
}

QPushButton* button(const QString& name, const QString& text, const QString& variant)
{
    auto* result = new QPushButton(text);
    result->setObjectName(name);
    // In a QDialog an auto-default button can be triggered by Enter; turning this off leaves Enter
    // to the fields that handle it themselves.
    result->setAutoDefault(false);
    // The style sheet of the card selects on this property. It is set before the button is first
    // shown, since a later change would not restyle the button without a repolish.
    result->setProperty("variant", variant);
    return result;
}

} // namespace

QueryFormCard::QueryFormCard(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("queryFormCard"));
    setProperty("card", true);
    setMaximumWidth(1200);
    // %1 is the primary colour, %2 the end of the gradient, %3 the grey of disabled buttons, %4
    // the warning colour and %5 the primary colour at a tenth of its opacity for the chips. The
    // single arg call with several strings fills all places in one pass, so the order of its
    // arguments must match these numbers.
    setStyleSheet(
        QStringLiteral(
            "QPushButton[variant=\"gradient\"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
            " stop:0 %1, stop:1 %2); color: white; padding: 10px 16px; }"
            "QPushButton[variant=\"gradient\"]:disabled { background: %3; }"
            "QPushButton[variant=\"outlined\"] { background: white; color: %1; border: 1px solid %1;"
            " padding: 10px 16px; }"
            "QPushButton[variant=\"warning\"] { background: %4; color: white; padding: 10px 16px; }"
            "QPushButton[variant=\"outlined\"]:disabled, QPushButton[variant=\"warning\"]:disabled"
            " { background: %3; color: white; border: none; }"
            "QFrame[chip=\"true\"] { background: %5; border-radius: 12px; }")
            .arg(theme::css(theme::primary), theme::css(theme::gradientEnd), theme::css(0xFFC9CDD4),
                 theme::css(theme::warning), theme::css(theme::primary, 0.1)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("查询条件"));
    title->setObjectName(QStringLiteral("queryFormTitle"));
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    layout->addWidget(title);

    // Rows 1 and 2: four fields each, a quarter of the row apiece.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    employeeId = textField(QStringLiteral("queryEmployeeIdField"), QStringLiteral("请输入员工ID"));
    employeeName = textField(QStringLiteral("queryEmployeeNameField"), QStringLiteral("请输入姓名"));
    gender = choiceBox(QStringLiteral("queryGenderBox"));
    department = choiceBox(QStringLiteral("queryDepartmentBox"));
    position = choiceBox(QStringLiteral("queryPositionBox"));
    identity = choiceBox(QStringLiteral("queryIdentityBox"));
    politicalStatus = choiceBox(QStringLiteral("queryPoliticalStatusBox"));
    leaveType = choiceBox(QStringLiteral("queryLeaveTypeBox"));
    const QList<std::pair<QString, QWidget*>> fields = {{QStringLiteral("员工ID"), employeeId},
                                                        {QStringLiteral("姓名"), employeeName},
                                                        {QStringLiteral("性别"), gender},
                                                        {QStringLiteral("部门"), department},
                                                        {QStringLiteral("职位"), position},
                                                        {QStringLiteral("身份"), identity},
                                                        {QStringLiteral("政治面貌"), politicalStatus},
                                                        {QStringLiteral("请休假类型"), leaveType}};
    // The position in the list decides the cell: entry 5 goes to row 5 / 4 = 1 and column 5 % 4 =
    // 1. Inserting a field therefore shifts the ones after it.
    for (int at = 0; at < fields.size(); ++at)
        grid->addWidget(captioned(fieldLabel(fields.at(at).first), fields.at(at).second), at / 4, at % 4);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    layout->addLayout(grid);

    // Row 3: start date with both checkboxes and the year chips, end date, days.
    auto* row3 = new QHBoxLayout;
    row3->setSpacing(16);
    auto* startColumn = new QVBoxLayout;
    startColumn->setSpacing(6);
    startDate = dateBox(QStringLiteral("queryStartDateField"), QStringLiteral("选择开始日期"));
    startColumn->addWidget(captioned(
        labelWithHelp(
            QStringLiteral("开始日期"),
            QStringLiteral(
                "含边界：仅按开始日期筛选时，返回结束日期≥该开始日期的记录。点击选择日期，可留空。"),
            QStringLiteral("startDateHelp")),
        startDate));
    strictRange = new QCheckBox(QStringLiteral("严格区间匹配（不含部分重叠）"));
    strictRange->setObjectName(QStringLiteral("strictRangeCheck"));
    strictRange->setToolTip(QStringLiteral("勾选后，仅匹配两类记录：1) 记录时间段完全位于查询区间内；2) "
                                           "记录时间段完全覆盖查询区间。部分重叠的记录将不匹配。"));
    startColumn->addWidget(strictRange);
    yearFilter = new QCheckBox(QStringLiteral("指定年份"));
    yearFilter->setObjectName(QStringLiteral("yearFilterCheck"));
    yearFilter->setToolTip(
        QStringLiteral("勾选后，仅查询与所选年份有重叠的记录。统计将按所选年份范围计算。"));
    startColumn->addWidget(yearFilter);
    // Chips and the year button share one widget, so setYearChips can show or hide them together.
    _yearRow = new QWidget;
    _yearRow->setObjectName(QStringLiteral("yearChipsRow"));
    auto* yearLayout = new QHBoxLayout(_yearRow);
    yearLayout->setContentsMargins(0, 0, 0, 0);
    yearLayout->setSpacing(6);
    // The chips have a layout of their own because setYearChips empties it completely; the button
    // and the stretch sit in the outer layout and survive that.
    _chips = new QHBoxLayout;
    _chips->setSpacing(6);
    yearLayout->addLayout(_chips);
    selectYears =
        button(QStringLiteral("selectYearsButton"), QStringLiteral("选择年份"), QStringLiteral("text"));
    selectYears->setIcon(icons::icon(icons::Kind::Calendar, QColor::fromRgba(theme::primary), 18));
    yearLayout->addWidget(selectYears);
    yearLayout->addStretch();
    startColumn->addWidget(_yearRow);
    // The three columns differ in height; a stretch at the bottom of each keeps its fields at the
    // top of the row.
    startColumn->addStretch();

    auto* endColumn = new QVBoxLayout;
    endDate = dateBox(QStringLiteral("queryEndDateField"), QStringLiteral("选择结束日期"));
    endColumn->addWidget(captioned(
        labelWithHelp(
            QStringLiteral("结束日期"),
            QStringLiteral(
                "含边界：仅按结束日期筛选时，返回开始日期≤该结束日期的记录。点击选择日期，可留空。"),
            QStringLiteral("endDateHelp")),
        endDate));
    endColumn->addStretch();

    auto* daysColumn = new QVBoxLayout;
    daysCondition =
        textField(QStringLiteral("daysConditionField"), QStringLiteral("支持>、<、>=、<=，如：>3 或 2.5"));
    daysColumn->addWidget(captioned(fieldLabel(QStringLiteral("请休假天数")), daysCondition));
    daysColumn->addStretch();
    row3->addLayout(startColumn, 1);
    row3->addLayout(endColumn, 1);
    row3->addLayout(daysColumn, 1);
    layout->addLayout(row3);
    // Both boxes report through one signal, and the flag tells start from end.
    onDateBoxActivated(startDate, [this] { emit dateFieldActivated(true); });
    onDateBoxActivated(endDate, [this] { emit dateFieldActivated(false); });

    auto* buttons = new QHBoxLayout;
    // This button is a BusyButton, which the button() helper cannot create, so the name, the
    // auto-default setting and the variant are set by hand here.
    query = new BusyButton(QStringLiteral("查询"), 18, Qt::white);
    query->setObjectName(QStringLiteral("queryButton"));
    query->setAutoDefault(false);
    query->setProperty("variant", QStringLiteral("gradient"));
    query->setMinimumWidth(120);
    query->setIcon(icons::icon(icons::Kind::Search, Qt::white, 18));
    reset =
        button(QStringLiteral("resetQueryButton"), QStringLiteral("恢复默认值"), QStringLiteral("outlined"));
    reset->setMinimumWidth(120);
    exportResults = button(QStringLiteral("exportResultsButton"), QStringLiteral("导出查询结果"),
                           QStringLiteral("gradient"));
    exportResults->setIcon(icons::icon(icons::Kind::Download, Qt::white, 18));
    exportAllEmployees = button(QStringLiteral("exportAllEmployeesButton"),
                                QStringLiteral("导出全部员工请休假数据"), QStringLiteral("warning"));
    exportAllEmployees->setIcon(icons::icon(icons::Kind::Upload, Qt::white, 18));
    buttons->addWidget(query);
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(exportResults);
    buttons->addWidget(exportAllEmployees);
    layout->addLayout(buttons);

    status = CommonWidgets::buildMessage(QString(), true);
    status->setObjectName(QStringLiteral("queryStatusBox"));
    // There is nothing to report yet; setStatus shows the box with the first message that is not
    // empty.
    status->hide();
    // Its place stays while it is hidden: the results below do not move when it comes or goes.
    layout->addWidget(new MessageSlot(status, status->textLabel()));

    // The completers attach to the two fields, so those must exist by now. A pick from either list
    // leaves through the same signal, and the receiver need not know which field was used.
    _idSuggestions = new EmployeeCompleter(employeeId, EmployeeCompleter::Ids, this);
    _nameSuggestions = new EmployeeCompleter(employeeName, EmployeeCompleter::Names, this);
    for (EmployeeCompleter* suggestions : {_idSuggestions, _nameSuggestions})
        connect(suggestions, &EmployeeCompleter::employeePicked, this, &QueryFormCard::employeePicked);
}

QSize QueryFormCard::sizeHint() const
{
    // As wide as the page allows, up to the card's largest width; the page centres it.
    QSize hint = QFrame::sizeHint();
    // With a natural width of 900 the hint becomes 1200, the maximum set in the constructor.
    hint.setWidth(qMax(hint.width(), maximumWidth()));
    return hint;
}

void QueryFormCard::setEmployees(const QList<Employee>& employees)
{
    _idSuggestions->setEmployees(employees);
    _nameSuggestions->setEmployees(employees);
}

void QueryFormCard::setOptions(QComboBox* box, const QStringList& options)
{
    QStringList wanted{kAll};
    wanted += options;
    QStringList shown;
    for (int at = 0; at < box->count(); ++at)
        shown.append(box->itemText(at));
    // An unchanged list is left alone, which keeps the current entry and spares a rebuild on each
    // push. Order counts: the same options in another order do rebuild the box.
    if (shown == wanted)
        return;
    // Clearing loses the selection, and refilling makes entry 0 current. Both can emit index
    // signals, so the caller blocks them and calls setChoice afterwards.
    box->clear();
    box->addItems(wanted);
}

void QueryFormCard::setChoice(QComboBox* box, const std::optional<QString>& choice)
{
    // Entry 0 is "全部"; an option that reads "全部" itself is still a choice.
    int at = -1;
    if (choice) {
        // The search starts behind entry 0 and stops at the first match, so of two equal options
        // the earlier one is selected.
        for (int i = 1; i < box->count() && at < 0; ++i) {
            if (box->itemText(i) == *choice)
                at = i;
        }
    }
    // No choice and an unknown choice both leave -1 here, which becomes entry 0.
    box->setCurrentIndex(std::max(at, 0));
}

std::optional<QString> QueryFormCard::choiceAt(QComboBox* box, int index)
{
    // Index -1, which Qt uses for no current entry, is treated like entry 0, as is an index past
    // the end. With two options behind entry 0, indexes 1 and 2 yield a text.
    if (index <= 0 || index >= box->count())
        return std::nullopt;
    return box->itemText(index);
}

void QueryFormCard::setYearChips(const QList<int>& years, bool shown)
{
    // Visibility is set before the comparison below, because the filter can be switched while the
    // years stay the same.
    _yearRow->setVisible(shown);
    if (years == _shownYears)
        return;
    _shownYears = years;
    // takeAt hands over the item and returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = _chips->takeAt(0)) {
        // A chip's own remove button can lead here through yearChipRemoved, while its click is
        // still being delivered. Deleting the chip at once would destroy the sender in the middle
        // of its signal, so deletion waits for the event loop.
        if (QWidget* chip = item->widget())
            chip->deleteLater();
        // The layout item is separate from its widget, and takeAt left it to this code to delete.
        delete item;
    }
    for (const int year : years) {
        auto* chip = new QFrame;
        chip->setObjectName(QStringLiteral("yearChip_%1").arg(year));
        chip->setProperty("chip", true);
        auto* chipLayout = new QHBoxLayout(chip);
        chipLayout->setContentsMargins(10, 2, 4, 2);
        chipLayout->setSpacing(2);
        auto* label = new QLabel(QString::number(year));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::primary)));
        chipLayout->addWidget(label);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeYear_%1").arg(year));
        remove->setText(QStringLiteral("×"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        // The click only reports the year; the chip goes when a list without that year is pushed
        // in.
        connect(remove, &QToolButton::clicked, this, [this, year] { emit yearChipRemoved(year); });
        chipLayout->addWidget(remove);
        _chips->addWidget(chip);
    }
}

void QueryFormCard::setStatus(const QString& message, bool isSuccess)
{
    // An empty message hides the box and leaves its last text untouched, as setMessage is then
    // skipped.
    status->setVisible(!message.isEmpty());
    if (!message.isEmpty())
        status->setMessage(message, isSuccess);
}
