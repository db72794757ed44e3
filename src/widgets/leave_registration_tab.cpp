#include "widgets/leave_registration_tab.h"
#include "widgets/busy_guard.h"
#include "widgets/leave_registration/leave_registration_rules_internal.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "models/parental_leave_info.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/leave_registration/registration_previews.h"
#include "widgets/leave_registration/today_records_panel.h"
#include "widgets/message_slot.h"
#include "widgets/scroll_paging.h"
#include "widgets/theme.h"
#include "widgets/visible_width_fit.h"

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

namespace {

constexpr int kMessageMsecs = 5000;

// Page keys jump by 0.8 of the viewport's height.
constexpr PageKeyMotion registrationMotion{PageKeyMotion::Measure::Viewport, 0.8, 0, 0};

} // namespace

LeaveRegistrationTab::LeaveRegistrationTab(TabServices services, QWidget* parent)
    : TabPage(QStringLiteral("leaveRegistrationTab"),
              newPageScrollArea(QStringLiteral("leaveRegistrationScroll")), registrationMotion, parent)
    , _services(std::move(services))
    , _lists(_services.database)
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
    // The banner's place stays while it is hidden: the form below does not move under the hand.
    column->addWidget(new MessageSlot(_banner, _banner));

    _previews = new RegistrationPreviews(_services, [this] { return _previewInputs(); });
    connect(_previews, &RegistrationPreviews::linesChanged, this, &LeaveRegistrationTab::_applyState);
    _form = new LeaveFormCard(_previews);
    column->addWidget(_form, 0, Qt::AlignHCenter);
    _employeeIdEdit = _form->employeeId->lineEdit();
    _employeeNameEdit = _form->employeeName->lineEdit();
    _departmentEdit = _form->department->lineEdit();
    _leaveDaysEdit = _form->leaveDays->lineEdit();
    _reasonEdit = _form->reason;

    _todayRecordsPanel = new TodayRecordsPanel(_services);
    connect(_todayRecordsPanel, &TodayRecordsPanel::editRecordRequested, this,
            &LeaveRegistrationTab::_editLeaveRecord);
    connect(_todayRecordsPanel, &TodayRecordsPanel::busyChanged, this, &LeaveRegistrationTab::_setBusy);
    connect(_todayRecordsPanel, &TodayRecordsPanel::recordDeleted, this,
            &LeaveRegistrationTab::_onRecordDeleted);
    connect(_todayRecordsPanel, &TodayRecordsPanel::reloadedAfterDelete, this, [this] { _loadData(); });
    connect(_todayRecordsPanel, &TodayRecordsPanel::deleteFailed, this,
            [this](const QString& message) { _showMessage(message, false); });
    column->addWidget(_todayRecordsPanel, 0, Qt::AlignHCenter);
    column->addStretch();

    scrollArea()->setWidget(content);
    _pages->addWidget(scrollArea());
    // Today's records keep their 1200 and make the page scroll sideways in a narrow window;
    // the title and the form follow the visible width, the form's last buttons in view.
    new VisibleWidthFit(scrollArea(), column, {title, _form}, 1200);
}

void LeaveRegistrationTab::_applyState()
{
    _pages->setCurrentIndex(_state.showsProgressOnly() ? 0 : 1);

    const QString& message = _state.message();
    const bool isSuccess = _state.isMessageSuccess();
    _banner->setVisible(!message.isEmpty());
    _banner->setText(message);
    _banner->setProperty("success", isSuccess);
    // Every preview line comes through here: a style sheet set again, even the same one,
    // restyles the widget, and that stalled the form after each reply.
    const QString bannerStyle =
        isSuccess ? QStringLiteral("background: %1; color: %2; border-left: 4px solid %3; padding: 12px;")
                        .arg(theme::css(0xFFF7F9FC), theme::css(theme::titleText), theme::css(theme::primary))
                  : QStringLiteral("background: %1; color: %2; border-left: 4px solid %2; padding: 12px;")
                        .arg(theme::css(theme::error, 0.06), theme::css(theme::error));
    if (_banner->styleSheet() != bannerStyle)
        _banner->setStyleSheet(bannerStyle);

    LeaveFormCard& form = *_form;
    const QSignalBlocker typeBlocker(form.leaveType);
    const QSignalBlocker holidayBlocker(form.includeHolidays);
    const QSignalBlocker revocationBlocker(form.revocation);
    const QSignalBlocker shiftBlocker(form.shiftFlex);
    const QSignalBlocker startBlocker(form.startPeriod);
    const QSignalBlocker endBlocker(form.endPeriod);

    const bool editMode = _state.isEditMode();
    const std::optional<QString>& selectedType = _state.selectedLeaveType();
    form.title->setText(formTitle(editMode));
    // A record's type that is no longer listed still shows as the chosen one.
    QStringList items = _state.leaveTypes();
    if (selectedType && !items.contains(*selectedType))
        items.append(*selectedType);
    QStringList current;
    for (int i = 0; i < form.leaveType->count(); ++i)
        current.append(form.leaveType->itemText(i));
    if (current != items) {
        form.leaveType->clear();
        form.leaveType->addItems(items);
    }
    form.leaveType->setCurrentIndex(selectedType ? int(items.indexOf(*selectedType)) : -1);

    form.revocation->setChecked(_state.isRevocation());
    form.revocation->setEnabled(!editMode);
    form.startDate->setText(dayText(_state.startDate()));
    form.endDate->setText(dayText(_state.endDate()));
    form.startPeriod->setCurrentIndex(std::max<int>(0, int(kPeriods.indexOf(_state.startPeriod()))));
    form.endPeriod->setCurrentIndex(std::max<int>(0, int(kPeriods.indexOf(_state.endPeriod()))));
    form.includeHolidays->setChecked(_state.includeHolidays());
    form.includeHolidays->setEnabled(_isIncludeHolidaysEnabled(selectedType));

    const PreviewLinesState& lines = _previews->lines();
    form.submit->setText(submitLabel(editMode, _state.isRevocation()));
    form.submit->setToolTip(lines.hasError() ? *lines.error() : kSubmitTooltip);
    form.submit->setEnabled(!_state.isBusy() && !lines.blocksSubmit());
    form.clear->setText(editMode ? kCancelEditLabel : kClearFormLabel);
    const QString clearVariant = editMode ? QStringLiteral("gradient") : QStringLiteral("outlined");
    if (form.clear->property("variant").toString() != clearVariant) {
        form.clear->setProperty("variant", clearVariant);
        form.clear->style()->unpolish(form.clear);
        form.clear->style()->polish(form.clear);
    }
    form.shiftFlex->setChecked(_state.treatAsShiftFlex());
    form.shiftFlex->setEnabled(!_state.isBusy());
}

void LeaveRegistrationTab::_setBusy(bool busy)
{
    _state.setBusy(busy);
    _applyState();
}

QCoro::Task<void> LeaveRegistrationTab::_loadData()
{
    QPointer<LeaveRegistrationTab> self(this);
    const BusyGuard busy(this, [this](bool on) { _setBusy(on); });
    try {
        co_await _readLists();
        if (!self)
            co_return;
        co_await _loadTodayRecords();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        _showMessage(kLoadFailedPrefix + corvane::errorText(error), false);
    }
}

QCoro::Task<void> LeaveRegistrationTab::_readLists()
{
    QPointer<LeaveRegistrationTab> self(this);
    const corvane::ChangeStamp stamp = co_await _lists.stampBeforeRead();
    if (!self)
        co_return;
    LoadedLists lists;
    lists.employees = co_await _services.database->getEmployees();
    if (!self)
        co_return;
    lists.leaveTypes = co_await _services.storage->getOptionList(OptionListKind::LeaveTypes);
    if (!self)
        co_return;
    lists.includeHolidaysMemory = co_await _services.storage->getIncludeHolidaysMemory();
    if (!self)
        co_return;
    std::optional<QStringList> members = co_await _services.storage->getShiftFlexMembers();
    if (!self)
        co_return;
    lists.shiftFlexMemberIds = std::move(members).value_or(QStringList{});
    corvane::Json infos = co_await _services.storage->getParentalLeaveInfos();
    if (!self)
        co_return;
    lists.parentalLeaveInfos = ParentalLeaveInfo::listFromJson(infos);

    _state.takeLoad(std::move(lists), _employeeIdEdit->text());
    _form->setEmployees(_state.employees());
    _lists.readAt(stamp);
}

QCoro::Task<void> LeaveRegistrationTab::_bringListsUpToDate()
{
    QPointer<LeaveRegistrationTab> self(this);
    const bool stale = co_await _lists.isStale();
    if (self && stale)
        co_await _readLists();
}

QCoro::Task<void> LeaveRegistrationTab::_whenListsCurrent(std::function<void()> then)
{
    QPointer<LeaveRegistrationTab> self(this);
    try {
        co_await _bringListsUpToDate();
    } catch (const std::exception& error) {
        if (self)
            _showMessage(kLoadFailedPrefix + corvane::errorText(error), false);
    }
    if (self)
        then();
}

void LeaveRegistrationTab::_showMessage(const QString& text, bool isSuccess)
{
    _state.setMessage(text, isSuccess);
    _applyState();
    // Each message has its own timer, which clears whatever shows when it fires.
    QTimer::singleShot(kMessageMsecs, this, [this] {
        _state.clearMessage();
        _applyState();
    });
}

void LeaveRegistrationTab::_saveIncludeHolidaysMemory()
{
    // Runs on without being awaited; the save never fails and prints its own failures.
    QCoro::Task<void> save = _services.storage->saveIncludeHolidaysMemory(_state.includeHolidaysMemory());
    Q_UNUSED(save);
}

void LeaveRegistrationTab::refreshDropdownData()
{
    _loadData();
}
