// The registration tab's page keys: jumps of 0.8 of the viewport height, or to the top or
// the bottom, on the tab's scroll view.

#include "widgets/leave_registration_tab.h"
#include "widgets/scroll_paging.h"

void LeaveRegistrationTab::handlePageUp()
{
    scrollPaging::jumpBy(scrollArea(), -0.8 * scrollPaging::viewportHeight(scrollArea()));
}

void LeaveRegistrationTab::handlePageDown()
{
    scrollPaging::jumpBy(scrollArea(), 0.8 * scrollPaging::viewportHeight(scrollArea()));
}

void LeaveRegistrationTab::handleHome()
{
    scrollPaging::jumpToTop(scrollArea());
}

void LeaveRegistrationTab::handleEnd()
{
    scrollPaging::jumpToBottom(scrollArea());
}
