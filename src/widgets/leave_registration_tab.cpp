/*
 * Assembles the registration tab from owners that work on one form state and one status, and wires
 * them together. Requests from outside go to the form, the loader or today's panel; changes come
 * back as signals from the state and the status, which redraw the banner and choose between the
 * progress page and the form. The construction order matters: the state and the status come first,
 * then the widgets, then the loader, and last the owners that are handed it.
 */
#include "widgets/leave_registration_tab.h"

#include "utils/next_frame.h"
#include "widgets/busy_indicator.h"
#include "widgets/leave_registration/employee_lookup.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration/registration_form.h"
#include "widgets/leave_registration/registration_loader.h"
#include "widgets/leave_registration/registration_previews.h"
#include "widgets/leave_registration/registration_shared.h"
#include "widgets/leave_registration/registration_submission.h"
#include "widgets/leave_registration/today_records_panel.h"
#include "widgets/message_slot.h"
#include "widgets/scroll_paging.h"
#include "widgets/theme.h"
#include "widgets/visible_width_fit.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace leave_registration;

namespace {

// Page keys jump by 0.8 of the viewport's height.
constexpr PageKeyMotion registrationMotion{PageKeyMotion::Measure::Viewport, 0.8, 0, 0};

} // namespace

LeaveRegistrationTab::LeaveRegistrationTab(TabServices services, QWidget* parent)
    : TabPage(QStringLiteral("leaveRegistrationTab"),
              newPageScrollArea(QStringLiteral("leaveRegistrationScroll")), registrationMotion, parent)
    , _services(std::move(services))
    , _state(new LeaveFormState(this))
    , _status(new RegistrationStatus(this))
{
    // The layout creates the owners, the connections need them, and the load comes last so that
    // its busy, message and list changes are already heard. Applying the status by hand gives a
    // first view without any signal.
    _buildLayout();
    _connectOwners();
    _applyStatus();
    _loader->_loadData();
}

// Deletion runs against construction: the submission and the lookup hold the form, and these three
// share the loader, so each goes before what it points to. A deleted child leaves its parent's
// list, so Qt does not delete it again.
LeaveRegistrationTab::~LeaveRegistrationTab()
{
    // The owners go before the state they share, which, as the tab's first children, would
    // otherwise go before them.
    delete _submission;
    delete _lookup;
    delete _form;
    delete _loader;
}

bool LeaveRegistrationTab::isEditMode() const
{
    return _state->isEditMode();
}

bool LeaveRegistrationTab::isBusy() const
{
    return _status->isBusy();
}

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
    // This is page 0 and the scroll area added below is page 1; _applyStatus picks by these
    // numbers, so the order of the two calls must stay.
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

    _previews = new RegistrationPreviews(_services, _state);
    _card = new LeaveFormCard(_previews);
    column->addWidget(_card, 0, Qt::AlignHCenter);

    _todayRecordsPanel = new TodayRecordsPanel(_services);
    column->addWidget(_todayRecordsPanel, 0, Qt::AlignHCenter);
    column->addStretch();

    scrollArea()->setWidget(content);
    _pages->addWidget(scrollArea());
    // Today's records keep their 1200 and make the page scroll sideways in a narrow window;
    // the title and the form follow the visible width, the form's last buttons in view.
    new VisibleWidthFit(scrollArea(), column, {title, _card}, 1200);

    _loader = new RegistrationLoader(_services, _state, _status, _todayRecordsPanel, this);
    // The bundle is filled from _loader, so the loader has to exist by now. The form follows
    // first, as the lookup and the submission are handed it.
    const RegistrationShared shared{_services, _state, _status, _loader, this};
    _form = new RegistrationForm(shared, _previews, _card);
    _lookup = new EmployeeLookup(shared, _form, _previews, _card);
    _submission = new RegistrationSubmission(shared, _form, _todayRecordsPanel, _card);
}

void LeaveRegistrationTab::_connectOwners()
{
    // Busy, message and lists all decide what _applyStatus shows, so each of them reruns it.
    connect(_status, &RegistrationStatus::busyChanged, this, &LeaveRegistrationTab::_applyStatus);
    connect(_status, &RegistrationStatus::messageChanged, this, &LeaveRegistrationTab::_applyStatus);
    connect(_state, &LeaveFormState::listsChanged, this, &LeaveRegistrationTab::_applyStatus);
    connect(_form, &RegistrationForm::recordLoadedForEdit, this,
            [this] { scrollPaging::jumpToTop(scrollArea()); });

    TodayRecordsPanel* today = _todayRecordsPanel;
    connect(today, &TodayRecordsPanel::editRecordRequested, _form, &RegistrationForm::_editLeaveRecord);
    connect(today, &TodayRecordsPanel::busyChanged, _status, &RegistrationStatus::setBusy);
    connect(today, &TodayRecordsPanel::recordDeleted, _form, &RegistrationForm::_onRecordDeleted);
    // The loader is the context object, so the connection ends with it. By this signal the form
    // has been told of the deletion and today's list has been read.
    connect(today, &TodayRecordsPanel::reloadedAfterDelete, _loader, [this] { _loader->_loadData(); });
    connect(today, &TodayRecordsPanel::deleteFailed, _status,
            [this](const QString& message) { _status->_showMessage(message, false); });
}

// Works from the present state alone, so the order in which the signals arrive does not matter.
// For example, a busy reload with 40 employees loaded keeps page 1 and the typed text in view,
// while a busy first load, with none, shows page 0.
void LeaveRegistrationTab::_applyStatus()
{
    // Only a busy tab without any employee shows the progress indicator alone.
    _pages->setCurrentIndex(_status->isBusy() && _state->lists().employees().isEmpty() ? 0 : 1);

    const QString& message = _status->message();
    const bool isSuccess = _status->isMessageSuccess();
    _banner->setVisible(!message.isEmpty());
    _banner->setText(message);
    _banner->setProperty("success", isSuccess);
    // A style sheet set again, even the same one, restyles the widget, and that stalled
    // the form when it came with every change.
    const QString bannerStyle =
        isSuccess ? QStringLiteral("background: %1; color: %2; border-left: 4px solid %3; padding: 12px;")
                        .arg(theme::css(0xFFF7F9FC), theme::css(theme::titleText), theme::css(theme::primary))
                  : QStringLiteral("background: %1; color: %2; border-left: 4px solid %2; padding: 12px;")
                        .arg(theme::css(theme::error, 0.06), theme::css(theme::error));
    if (_banner->styleSheet() != bannerStyle)
        _banner->setStyleSheet(bannerStyle);
}

void LeaveRegistrationTab::refreshTodayRecords()
{
    // `self` is a parameter so that it lives in the coroutine's frame across the wait; a capture
    // would go with the temporary lambda. The signal is sent after a failed read too.
    [](QPointer<LeaveRegistrationTab> self) -> QCoro::Task<void> {
        co_await self->_todayRecordsPanel->_loadTodayRecords();
        if (self)
            emit self->todayRecordsRefreshed();
    }(this);
}

void LeaveRegistrationTab::tabShown()
{
    // While a record is edited only today's list is left alone; the loader's check below runs in
    // either case, with an empty callback as nothing here waits for it.
    if (!_state->isEditMode())
        afterNextFrame(this, [this] { refreshTodayRecords(); });
    // What another desk changed meanwhile is read on entry.
    _loader->_whenListsCurrent([] {});
}

void LeaveRegistrationTab::editLeaveRecord(const LeaveRecord& record)
{
    _form->_editLeaveRecord(record);
}

void LeaveRegistrationTab::refreshDropdownData()
{
    _loader->_loadData();
}
