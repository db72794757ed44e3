/*
 * Routes the four page keys: each handler passes the key to currentSubPage(), which asks again in
 * its turn, so with nested tabs the innermost selected page moves. A page without a sub-page ends
 * in _movePage or _moveToEnd, which turn its PageKeyMotion into one scrollPaging call.
 */
#include "widgets/tab_page.h"

#include "widgets/scroll_paging.h"

#include <QScrollArea>

TabPage::TabPage(const QString& objectName, QScrollArea* scrollArea, PageKeyMotion motion, QWidget* parent)
    : QWidget(parent)
    , _scrollArea(scrollArea)
    , _motion(motion)
{
    setObjectName(objectName);
}

TabPage::~TabPage() = default;

void TabPage::handlePageUp()
{
    if (TabPage* sub = currentSubPage())
        sub->handlePageUp();
    else
        _pageUp();
}

void TabPage::handlePageDown()
{
    if (TabPage* sub = currentSubPage())
        sub->handlePageDown();
    else
        _pageDown();
}

void TabPage::handleHome()
{
    if (TabPage* sub = currentSubPage())
        sub->handleHome();
    else
        _scrollToTop();
}

void TabPage::handleEnd()
{
    if (TabPage* sub = currentSubPage())
        sub->handleEnd();
    else
        _scrollToBottom();
}

void TabPage::_pageUp()
{
    _movePage(-1);
}

void TabPage::_pageDown()
{
    _movePage(1);
}

void TabPage::_scrollToTop()
{
    _moveToEnd(false);
}

void TabPage::_scrollToBottom()
{
    _moveToEnd(true);
}

void TabPage::_movePage(double direction)
{
    // Window measures the whole top-level window, so that step does not depend on how much of it
    // the scroll view fills.
    const double measure = _motion.measure == PageKeyMotion::Measure::Window
                               ? double(window()->height())
                               : double(scrollPaging::viewportHeight(_scrollArea));
    // The sign is the direction: with the default fraction 0.8 and a window 1000 high, PageUp
    // gives -1 * 0.8 * 1000 = -800.
    const double delta = direction * _motion.fraction * measure;
    if (_motion.pageMs > 0)
        scrollPaging::animateBy(_scrollArea, delta, _motion.pageMs);
    else
        scrollPaging::jumpBy(_scrollArea, delta);
}

void TabPage::_moveToEnd(bool bottom)
{
    if (_motion.endMs > 0) {
        if (bottom)
            scrollPaging::animateToBottom(_scrollArea, _motion.endMs);
        else
            scrollPaging::animateToTop(_scrollArea, _motion.endMs);
    } else if (bottom) {
        scrollPaging::jumpToBottom(_scrollArea);
    } else {
        scrollPaging::jumpToTop(_scrollArea);
    }
}
