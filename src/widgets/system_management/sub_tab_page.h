#pragma once

#include "widgets/tab_page.h"

class QScrollArea;
class QVBoxLayout;

// A sub-tab of the system-management tab: its whole content is one vertical scroll view,
// which the page keys move (animated) by `pageShare` of the visible height, or to the ends.
class SubTabPage : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubTabPage)

public:
    SubTabPage(const QString& objectName, double pageShare, QWidget* parent = nullptr);

protected:
    // The column inside the scroll view, centred and at most 1200 wide.
    QVBoxLayout* column() const { return _column; }

private:
    // The sub-tab's own page moves; the frame reaches them through TabPage's page-key
    // handlers, which the system-management tab passes to its selected sub-tab.
    void _pageUp();
    void _pageDown();
    void _scrollToTop();
    void _scrollToBottom();

    QVBoxLayout* _column = nullptr;
};
