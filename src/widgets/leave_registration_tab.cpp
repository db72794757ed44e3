#include "widgets/leave_registration_tab.h"
#include "widgets/busy_guard.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/database_service.h"
#include "services/shift_flex_members.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/common_widgets.h"
#include "widgets/form_field.h"
#include "widgets/leave_records_table.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/scroll_paging.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace leave_registration;
using namespace shift_flex;

namespace {

constexpr int kMessageMsecs = 5000;

// Page keys jump by 0.8 of the viewport's height.
constexpr PageKeyMotion registrationMotion{PageKeyMotion::Measure::Viewport, 0.8, 0, 0};

} // namespace

LeaveRegistrationTab::LeaveRegistrationTab(TabServices services, QWidget* parent)
    : TabPage(QStringLiteral("leaveRegistrationTab"),
              newPageScrollArea(QStringLiteral("leaveRegistrationScroll")), registrationMotion, parent)
    , _services(std::move(services))
{
    _buildLayout();
    _connectForm();
    _applyState();
    _loadData();
}

LeaveRegistrationTab::~LeaveRegistrationTab() = default;

void LeaveRegistrationTab::_buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("registrationPages"));
    outer->addWidget(_pages);

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusyIndicator, 0, Qt::AlignCenter);
    _pages->addWidget(loading);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("registrationContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* title = new QLabel(kTabTitle);
    title->setObjectName(QStringLiteral("registrationTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("font-size: 22px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    column->addWidget(title);

    _banner = new QLabel;
    _banner->setObjectName(QStringLiteral("registrationBanner"));
    _banner->setTextFormat(Qt::PlainText);
    _banner->setWordWrap(true);
    _banner->hide();
    column->addWidget(_banner);

    _form = new LeaveFormCard;
    column->addWidget(_form, 0, Qt::AlignHCenter);
    _employeeIdEdit = _form->employeeId->lineEdit();
    _employeeNameEdit = _form->employeeName->lineEdit();
    _departmentEdit = _form->department->lineEdit();
    _leaveDaysEdit = _form->leaveDays->lineEdit();
    _reasonEdit = _form->reason;

    auto* todayCard = new QFrame;
    todayCard->setObjectName(QStringLiteral("todayRecordsCard"));
    todayCard->setProperty("card", true);
    todayCard->setFixedWidth(1200);
    auto* todayLayout = new QVBoxLayout(todayCard);
    todayLayout->setContentsMargins(24, 24, 24, 24);
    auto* todayTitle = new QLabel(kTodayRecordsTitle);
    todayTitle->setObjectName(QStringLiteral("todayRecordsTitle"));
    todayTitle->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    todayLayout->addWidget(todayTitle);
    _todayTable = CommonWidgets::buildLeaveRecordsTable(
        {}, [this](LeaveRecord record) { _deleteLeaveRecord(std::move(record)); },
        [this](LeaveRecord record) { _editLeaveRecord(record); });
    _todayTable->setObjectName(QStringLiteral("todayRecordsTable"));
    todayLayout->addWidget(_todayTable);
    column->addWidget(todayCard, 0, Qt::AlignHCenter);
    column->addStretch();

    scrollArea()->setWidget(content);
    _pages->addWidget(scrollArea());
}

void LeaveRegistrationTab::_applyState()
{
    // Only a busy tab without any employee shows the progress indicator.
    _pages->setCurrentIndex(_isBusy && _employees.isEmpty() ? 0 : 1);

    _banner->setVisible(!_message.isEmpty());
    _banner->setText(_message);
    _banner->setProperty("success", _isMessageSuccess);
    if (_isMessageSuccess)
        _banner->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-left: 4px solid %3; padding: 12px;")
                .arg(theme::css(0xFFF7F9FC), theme::css(theme::titleText), theme::css(theme::primary)));
    else
        _banner->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-left: 4px solid %2; padding: 12px;")
                .arg(theme::css(theme::error, 0.06), theme::css(theme::error)));

    LeaveFormCard& form = *_form;
    const QSignalBlocker typeBlocker(form.leaveType);
    const QSignalBlocker holidayBlocker(form.includeHolidays);
    const QSignalBlocker revocationBlocker(form.revocation);
    const QSignalBlocker shiftBlocker(form.shiftFlex);
    const QSignalBlocker startBlocker(form.startPeriod);
    const QSignalBlocker endBlocker(form.endPeriod);

    form.title->setText(formTitle(_isEditMode));
    // A record's type that is no longer listed still shows as the chosen one.
    QStringList items = _leaveTypes;
    if (_selectedLeaveType && !items.contains(*_selectedLeaveType))
        items.append(*_selectedLeaveType);
    QStringList current;
    for (int i = 0; i < form.leaveType->count(); ++i)
        current.append(form.leaveType->itemText(i));
    if (current != items) {
        form.leaveType->clear();
        form.leaveType->addItems(items);
    }
    form.leaveType->setCurrentIndex(_selectedLeaveType ? int(items.indexOf(*_selectedLeaveType)) : -1);

    form.revocation->setChecked(_isRevocation);
    form.revocation->setEnabled(!_isEditMode);
    form.startDate->setText(dayText(_startDate));
    form.endDate->setText(dayText(_endDate));
    form.startPeriod->setCurrentIndex(std::max<int>(0, int(kPeriods.indexOf(_startPeriod))));
    form.endPeriod->setCurrentIndex(std::max<int>(0, int(kPeriods.indexOf(_endPeriod))));
    form.includeHolidays->setChecked(_includeHolidays);
    form.includeHolidays->setEnabled(_isIncludeHolidaysEnabled(_selectedLeaveType));

    const bool hasError = _submitPreviewError && !_submitPreviewError->isEmpty();
    const bool hasInfo = _submitPreviewInfo && !_submitPreviewInfo->isEmpty();
    form.previewInfo->setVisible(hasInfo);
    form.previewInfo->setText(hasInfo ? QStringLiteral("ⓘ ") + *_submitPreviewInfo : QString());
    form.previewError->setVisible(hasError);
    form.previewError->setText(hasError ? QStringLiteral("⊗ ") + *_submitPreviewError : QString());

    form.submit->setText(submitLabel(_isEditMode, _isRevocation));
    form.submit->setToolTip(hasError ? *_submitPreviewError : kSubmitTooltip);
    form.submit->setEnabled(!_isBusy && !_submitBlockedByPreview && !hasError);
    form.clear->setText(_isEditMode ? kCancelEditLabel : kClearFormLabel);
    form.clear->setProperty("variant", _isEditMode ? QStringLiteral("gradient") : QStringLiteral("outlined"));
    form.clear->style()->unpolish(form.clear);
    form.clear->style()->polish(form.clear);
    form.shiftFlex->setChecked(_treatAsShiftFlex);
    form.shiftFlex->setEnabled(!_isBusy);

    _todayTable->setRecords(_todayRecords);
}

QCoro::Task<void> LeaveRegistrationTab::_loadData()
{
    QPointer<LeaveRegistrationTab> self(this);
    const BusyGuard busy(this, [this](bool on) {
        _isBusy = on;
        _applyState();
    });
    try {
        QList<Employee> employees = co_await _services.database->getEmployees();
        if (!self)
            co_return;
        QStringList leaveTypes = co_await StorageService::getLeaveTypes();
        if (!self)
            co_return;
        co_await _loadTodayRecords();
        if (!self)
            co_return;
        corvane::Json memory = co_await StorageService::getIncludeHolidaysMemory();
        if (!self)
            co_return;
        std::optional<QStringList> members = co_await StorageService::getShiftFlexMembers();
        if (!self)
            co_return;
        corvane::Json infos = co_await StorageService::getParentalLeaveInfos();
        if (!self)
            co_return;

        _employees = std::move(employees);
        _leaveTypes = std::move(leaveTypes);
        _includeHolidaysMemory = memory.is_object() ? std::move(memory) : corvane::Json::object();
        _shiftFlexMemberIds = std::move(members).value_or(QStringList{});
        _parentalLeaveInfos = ParentalLeaveInfo::listFromJson(infos);
        _form->setEmployees(_employees);

        const QString typedId = corvane::trimText(_employeeIdEdit->text());
        std::optional<bool> member;
        if (!typedId.isEmpty()) {
            member = _isShiftFlexMember(typedId);
            _treatAsShiftFlex = *member;
        }
        _includeHolidays =
            includeHolidaysAfterLoad(_selectedLeaveType, _rememberedIncludeHolidays(_selectedLeaveType),
                                     _includeHolidays, member, _isEditMode);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        _showMessage(kLoadFailedPrefix + corvane::errorText(error), false);
    }
}

void LeaveRegistrationTab::_showMessage(const QString& text, bool isSuccess)
{
    _message = text;
    _isMessageSuccess = isSuccess;
    _applyState();
    // Each message has its own timer, which clears whatever shows when it fires.
    QTimer::singleShot(kMessageMsecs, this, [this] {
        _message.clear();
        _applyState();
    });
}

std::optional<bool>
LeaveRegistrationTab::_rememberedIncludeHolidays(const std::optional<QString>& leaveType) const
{
    if (!leaveType)
        return std::nullopt;
    const std::string key = leaveType->toStdString();
    if (!_includeHolidaysMemory.is_object() || !_includeHolidaysMemory.contains(key))
        return std::nullopt;
    const corvane::Json& value = _includeHolidaysMemory.at(key);
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

void LeaveRegistrationTab::_saveIncludeHolidaysMemory()
{
    // Runs on without being awaited; the storage service logs its own failures.
    [](corvane::Json memory) -> QCoro::Task<void> {
        try {
            co_await StorageService::saveIncludeHolidaysMemory(std::move(memory));
        } catch (const std::exception&) {
        }
    }(_includeHolidaysMemory);
}

void LeaveRegistrationTab::refreshDropdownData()
{
    _loadData();
}
