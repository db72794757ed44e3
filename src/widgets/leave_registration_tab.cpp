#include "widgets/leave_registration_tab.h"

LeaveRegistrationTab::LeaveRegistrationTab(std::function<void()> onOpenParentalLeaveDialog, QWidget* parent)
    : QWidget(parent), onOpenParentalLeaveDialog(std::move(onOpenParentalLeaveDialog))
{
    setObjectName(QStringLiteral("leaveRegistrationTab"));
}

void LeaveRegistrationTab::refreshTodayRecords()
{
    emit todayRecordsRefreshed();
}

void LeaveRegistrationTab::editLeaveRecord(const LeaveRecord&)
{
    _isEditMode = true;
}

void LeaveRegistrationTab::refreshDropdownData() {}

void LeaveRegistrationTab::handlePageUp() {}

void LeaveRegistrationTab::handlePageDown() {}

void LeaveRegistrationTab::handleHome() {}

void LeaveRegistrationTab::handleEnd() {}
