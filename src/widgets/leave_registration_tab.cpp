#include "widgets/leave_registration_tab.h"

#include "widgets/scroll_paging.h"

#include <QScrollArea>
#include <QVBoxLayout>

LeaveRegistrationTab::LeaveRegistrationTab(std::function<void()> onOpenParentalLeaveDialog, QWidget* parent)
    : QWidget(parent), onOpenParentalLeaveDialog(std::move(onOpenParentalLeaveDialog)),
      _scrollArea(newPageScrollArea(QStringLiteral("leaveRegistrationScroll")))
{
    setObjectName(QStringLiteral("leaveRegistrationTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scrollArea);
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
