// The main screen's routing of PageUp, PageDown, Home and End to the visible tab.

#include "screens/main_screen.h"

#include "widgets/data_query_tab.h"
#include "widgets/leave_registration_tab.h"
#include "widgets/system_management_tab.h"

void MainScreen::_handleGlobalKeyEvent(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        _handleGlobalPageUp();
        break;
    case Qt::Key_PageDown:
        _handleGlobalPageDown();
        break;
    case Qt::Key_Home:
        _handleGlobalHome();
        break;
    case Qt::Key_End:
        _handleGlobalEnd();
        break;
    default:
        break;
    }
}

template <typename Registration, typename Query, typename Management>
void MainScreen::routePageKey(Registration registration, Query query, Management management)
{
    const int selected = _selectedIndex;
    if (_canRegister && selected == 0) {
        if (_registrationTabKey)
            (_registrationTabKey->*registration)();
    } else if (selected == queryTabIndex()) {
        if (_dataQueryTabKey)
            (_dataQueryTabKey->*query)();
    } else if (_canManage && selected == queryTabIndex() + 1) {
        if (_systemManagementTabKey)
            (_systemManagementTabKey->*management)();
    }
}

void MainScreen::_handleGlobalPageUp()
{
    routePageKey(&LeaveRegistrationTab::handlePageUp, &DataQueryTab::handlePageUp,
                 &SystemManagementTab::handlePageUp);
}

void MainScreen::_handleGlobalPageDown()
{
    routePageKey(&LeaveRegistrationTab::handlePageDown, &DataQueryTab::handlePageDown,
                 &SystemManagementTab::handlePageDown);
}

void MainScreen::_handleGlobalHome()
{
    routePageKey(&LeaveRegistrationTab::handleHome, &DataQueryTab::handleHome,
                 &SystemManagementTab::handleHome);
}

void MainScreen::_handleGlobalEnd()
{
    routePageKey(&LeaveRegistrationTab::handleEnd, &DataQueryTab::handleEnd, &SystemManagementTab::handleEnd);
}
