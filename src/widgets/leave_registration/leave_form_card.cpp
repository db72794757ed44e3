/*
 * Lays out the leave form as a card: three grid rows of fields, the previews passed in by the
 * caller, and a line of buttons. It holds no rules of its own; it builds the widgets, keeps them
 * as members for other classes to read, fill and connect, and emits signals for an activated date
 * field and a picked suggestion. The suggestions stay empty until setEmployees() supplies the
 * employees. Small local helpers give rows, date fields, period boxes and buttons the same look.
 */
#include "widgets/leave_registration/leave_form_card.h"

#include "widgets/employee_completer.h"
#include "widgets/page_parts.h"

#include "widgets/date_time_pickers.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace leave_registration;

namespace {

// Form rows keep 20 pixels below each field.
QWidget* captioned(const QString& caption, QWidget* content, QLabel* below = nullptr)
{
    return buildLabelledField(caption, content, below, 20);
}

// Gives a field that needs no separate caption the same 20 pixels below as a captioned one. The
// stretch keeps it at the top when a neighbour makes the grid row taller, for example by showing
// an error.
QWidget* spaced(QWidget* field)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 20);
    layout->addWidget(field);
    layout->addStretch();
    return box;
}

// A checkbox on the line of the fields beside it: under a blank caption line, centred on a
// field's height.
QWidget* besideFields(QCheckBox* box, QLineEdit* field)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 0, Qt::AlignVCenter);
    field->ensurePolished(); // the style sheet's padding sets its height
    line->setFixedHeight(field->sizeHint().height());
    return captioned(QStringLiteral(" "), line);
}

QComboBox* periodBox(const QString& name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    // Adding items to an empty combo box selects the first one, so a period is chosen from the
    // start.
    box->addItems(kPeriods);
    return box;
}

QLineEdit* dateField(const QString& name)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    // The user cannot type a date; a click is reported by a signal, and the text has to be set
    // from outside.
    field->setReadOnly(true);
    field->setPlaceholderText(kDateHint);
    return field;
}

QPushButton* button(const QString& name, const QString& text, int width, const QString& variant)
{
    auto* result = new QPushButton(text);
    result->setObjectName(name);
    result->setFixedWidth(width);
    // In a dialog an auto-default button can be pressed by Enter in another field; this rules that
    // out.
    result->setAutoDefault(false);
    // The card's style sheet selects buttons by this property. It is set before the button is
    // first shown; a later change would need the style to be applied again.
    result->setProperty("variant", variant);
    return result;
}

} // namespace

LeaveFormCard::LeaveFormCard(QWidget* previews, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("leaveFormCard"));
    setProperty("card", true);
    // sizeHint() reads this limit back, so changing it here changes the width the card asks for as
    // well.
    setMaximumWidth(1200);
    // Gradient buttons: enabled with the blue-to-cyan gradient, disabled flat.
    setStyleSheet(
        QStringLiteral(
            "QPushButton[variant=\"gradient\"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
            " stop:0 %1, stop:1 %2); color: white; padding: 10px 12px; }"
            "QPushButton[variant=\"gradient\"]:disabled { background: %3; }"
            "QPushButton[variant=\"outlined\"] { background: white; color: %1; border: 1px solid %1;"
            " padding: 10px 12px; }")
            .arg(theme::css(theme::primary), theme::css(theme::gradientEnd), theme::css(0xFFE6EEFF)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    title = new QLabel(kFormTitle);
    title->setObjectName(QStringLiteral("formTitle"));
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    layout->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    layout->addLayout(grid);

    // Row 1: employee, department, type, revocation.
    employeeId = new FormField(QStringLiteral("employeeId"), kEmployeeIdLabel, kEmployeeIdHint, std::nullopt,
                               FormField::Plain);
    employeeName = new FormField(QStringLiteral("employeeName"), kEmployeeNameLabel, kEmployeeNameHint,
                                 std::nullopt, FormField::Plain);
    department = new FormField(QStringLiteral("department"), kDepartmentLabel, kDepartmentHint, std::nullopt,
                               FormField::Plain);
    // The department belongs to the employee found, so it is displayed but not typed.
    department->lineEdit()->setReadOnly(true);
    leaveType = new QComboBox;
    leaveType->setObjectName(QStringLiteral("leaveTypeBox"));
    // A combo box shows its placeholder only while no item is current, so the hint returns
    // whenever the index is set to -1.
    leaveType->setPlaceholderText(kLeaveTypeHint);
    leaveTypeError = new QLabel;
    leaveTypeError->setObjectName(QStringLiteral("leaveTypeError"));
    leaveTypeError->setProperty("role", QStringLiteral("fieldError"));
    // Hidden until there is an error to show, so that it takes no space under the box.
    leaveTypeError->hide();
    revocation = new QCheckBox(kRevocationLabel);
    revocation->setObjectName(QStringLiteral("revocationCheck"));
    grid->addWidget(spaced(employeeId), 0, 0);
    grid->addWidget(spaced(employeeName), 0, 1);
    grid->addWidget(spaced(department), 0, 2);
    grid->addWidget(captioned(kLeaveTypeLabel, leaveType, leaveTypeError), 0, 3);
    // The check box borrows the height of the id field, so its centre lines up with the fields of
    // this row.
    grid->addWidget(besideFields(revocation, employeeId->lineEdit()), 0, 4);
    // The four fields of the first row share the width alike; the type box fills its part.
    leaveType->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fifth column keeps a stretch of 0: spare width goes to the four field columns, and the
    // revocation box takes only what it needs.
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);

    // Row 2: dates with their periods, days, include holidays.
    startDate = dateField(QStringLiteral("startDateField"));
    startPeriod = periodBox(QStringLiteral("startPeriodBox"));
    endDate = dateField(QStringLiteral("endDateField"));
    endPeriod = periodBox(QStringLiteral("endPeriodBox"));
    // The flag tells which of the two dates is meant: true for the start, false for the end.
    onDateBoxActivated(startDate, [this] { emit dateFieldActivated(true); });
    onDateBoxActivated(endDate, [this] { emit dateFieldActivated(false); });
    auto datePair = [](QLineEdit* date, QComboBox* period) {
        auto* pair = new QWidget;
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        // The stretch factors split the width 3 to 2: of 250 pixels, apart from the spacing, the
        // date gets 150 and the period 100.
        row->addWidget(date, 3);
        row->addWidget(period, 2);
        return pair;
    };
    grid->addWidget(captioned(kStartCaption, datePair(startDate, startPeriod)), 1, 0);
    grid->addWidget(captioned(kEndCaption, datePair(endDate, endPeriod)), 1, 1);
    // The caption over the field is its label; shown once, it also names the field.
    leaveDays =
        new FormField(QStringLiteral("leaveDays"), kDaysCaption, kDaysHint, std::nullopt, FormField::Plain);
    leaveDays->lineEdit()->setAccessibleName(kDaysLabel);
    // This only suggests a keyboard layout to an input method. It does not reject letters, so
    // whoever reads the text must still check that it is a number.
    leaveDays->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    includeHolidays = new QCheckBox(kIncludeHolidaysLabel);
    includeHolidays->setObjectName(QStringLiteral("includeHolidaysCheck"));
    grid->addWidget(spaced(leaveDays), 1, 2);
    grid->addWidget(besideFields(includeHolidays, leaveDays->lineEdit()), 1, 3);

    // Row 3: reason.
    reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("reasonField"));
    reason->setPlaceholderText(kReasonHint);
    // Three text lines plus 32 pixels: with a line spacing of 16 that is 3 * 16 + 32 = 80. The
    // height is fixed, so a longer reason scrolls inside the field.
    reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 3 + 32);
    // The last two arguments are the spans: one row and all five columns, the check box column
    // included.
    grid->addWidget(captioned(kReasonLabel, reason), 2, 0, 1, 5);

    // Adding the previews to the layout makes them children of the card, which then deletes them
    // with itself.
    layout->addWidget(previews);

    auto* buttons = new QHBoxLayout;
    submit = button(QStringLiteral("submitButton"), kSubmitLabel, 120, QStringLiteral("gradient"));
    submit->setToolTip(kSubmitTooltip);
    clear = button(QStringLiteral("clearButton"), kClearFormLabel, 120, QStringLiteral("outlined"));
    shiftFlex = new QCheckBox(kShiftFlexLabel);
    shiftFlex->setObjectName(QStringLiteral("shiftFlexCheck"));
    shiftFlex->setFixedWidth(200);
    shiftFlex->setToolTip(kShiftFlexTooltip);
    overtime =
        button(QStringLiteral("overtimeButton"), kOvertimeButtonLabel, 160, QStringLiteral("gradient"));
    overtime->setToolTip(kOvertimeButtonTooltip);
    // With -1 Qt works out the display time from the length of the tooltip.
    overtime->setToolTipDuration(-1);
    parental =
        button(QStringLiteral("parentalButton"), kParentalButtonLabel, 160, QStringLiteral("gradient"));
    buttons->addWidget(submit);
    buttons->addWidget(clear);
    buttons->addWidget(shiftFlex);
    // The stretch pushes the overtime and parental buttons to the right edge, away from the
    // controls of the form itself.
    buttons->addStretch();
    buttons->addWidget(overtime);
    buttons->addWidget(parental);
    layout->addLayout(buttons);

    // Each completer works on a line edit, so both are created after the fields. Their parent is
    // the card, which frees them.
    _idSuggestions = new EmployeeCompleter(employeeId->lineEdit(), EmployeeCompleter::Ids, this);
    _nameSuggestions = new EmployeeCompleter(employeeName->lineEdit(), EmployeeCompleter::Names, this);
    // Both completers forward to the same signal, so a listener handles a pick alike whether it
    // came from the id or the name field.
    for (EmployeeCompleter* suggestions : {_idSuggestions, _nameSuggestions})
        connect(suggestions, &EmployeeCompleter::employeePicked, this, &LeaveFormCard::employeePicked);
}

QSize LeaveFormCard::sizeHint() const
{
    // As wide as the page allows, up to the card's largest width; the page centres it.
    QSize hint = QFrame::sizeHint();
    // With a usual hint of 900 and the limit of 1200 the card asks for 1200. A layout with less
    // room can still make it narrower, down to its minimum size.
    hint.setWidth(qMax(hint.width(), maximumWidth()));
    return hint;
}

// Both completers get the same list, so an employee offered by id can be found by name as well.
// Call it again whenever the employees change.
void LeaveFormCard::setEmployees(const QList<Employee>& employees)
{
    _idSuggestions->setEmployees(employees);
    _nameSuggestions->setEmployees(employees);
}
