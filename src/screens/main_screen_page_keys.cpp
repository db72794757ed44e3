// The main screen's routing of PageUp, PageDown, Home and End to the visible tab.

#include "screens/main_screen.h"

#include "widgets/tab_page.h"

// Called by the page key filter with the key's code; other keys fall through without effect.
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

// Null also when the index lies outside the list, as it does while the list is empty.
TabPage* MainScreen::_currentTab() const
{
    return _tabs.value(_selectedIndex);
}

// Like the three handlers below, does nothing without a visible tab; what the key means is left to
// the tab.
void MainScreen::_handleGlobalPageUp()
{
    if (TabPage* tab = _currentTab())
        tab->handlePageUp();
}

void MainScreen::_handleGlobalPageDown()
{
    if (TabPage* tab = _currentTab())
        tab->handlePageDown();
}

void MainScreen::_handleGlobalHome()
{
    if (TabPage* tab = _currentTab())
        tab->handleHome();
}

void MainScreen::_handleGlobalEnd()
{
    if (TabPage* tab = _currentTab())
        tab->handleEnd();
}
