#include "widgets/leave_registration_tab.h"

LeaveRegistrationTab::LeaveRegistrationTab(std::function<void()> onOpenParentalLeaveDialog, QWidget* parent)
    : QWidget(parent), onOpenParentalLeaveDialog(std::move(onOpenParentalLeaveDialog))
{
    setObjectName(QStringLiteral("leaveRegistrationTab"));
}

void LeaveRegistrationTab::refreshTodayRecords() {}

void LeaveRegistrationTab::editLeaveRecord(const LeaveRecord&) {}

void LeaveRegistrationTab::refreshDropdownData() {}

void LeaveRegistrationTab::handlePageUp() {}

void LeaveRegistrationTab::handlePageDown() {}

void LeaveRegistrationTab::handleHome() {}

void LeaveRegistrationTab::handleEnd() {}
