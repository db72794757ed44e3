#pragma once

#include "models/leave_record.h"

#include <QWidget>

class QScrollArea;

// How a page's scroll view answers the page keys. PageUp and PageDown move by `fraction`
// of the window's or of the viewport's height; every move jumps unless its duration is
// above 0, when it animates with an ease-in-out curve.
struct PageKeyMotion {
    enum class Measure { Window, Viewport };
    Measure measure = Measure::Window;
    double fraction = 0.8;
    int pageMs = 0; // PageUp, PageDown
    int endMs = 0;  // Home, End
};

// The shape of every tab and sub-tab: a scrolling page, its page keys, hooks for being
// shown and hidden, and the notices a tab gives the frame that holds it. The frame connects
// the signals once for every tab; a tab emits those that concern it.
class TabPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabPage)

public:
    ~TabPage() override;

    // The tab's vertical scroll view.
    QScrollArea* scrollArea() const { return _scrollArea; }

    // Page keys: a tab with sub-tabs passes them to the selected one (currentSubPage);
    // without sub-tabs, the tab's own scroll view moves as its PageKeyMotion says. Nothing
    // happens while the view holds no content.
    void handlePageUp();
    void handlePageDown();
    void handleHome();
    void handleEnd();

    // The frame calls these when the tab becomes the selected one and when it stops being
    // it (after the selected tab's tabShown). Failures stay inside the tab.
    virtual void tabShown() {}
    virtual void tabHidden() {}

signals:
    // A record the frame should put into the registration form.
    void editRecordRequested(const LeaveRecord& record);
    // Data that other tabs show has changed: they reload their lists.
    void dataChanged();
    // A record registered or last changed today was deleted.
    void todayRecordsChanged();

protected:
    // scrollArea becomes the page's child through the caller's layout.
    TabPage(const QString& objectName, QScrollArea* scrollArea, PageKeyMotion motion, QWidget* parent);

    // The selected sub-tab that takes the page keys, or null for a tab without sub-tabs.
    virtual TabPage* currentSubPage() const { return nullptr; }

private:
    // The page keys' moves of this page's own scroll view.
    void _pageUp();
    void _pageDown();
    void _scrollToTop();
    void _scrollToBottom();
    void _movePage(double direction);
    void _moveToEnd(bool bottom);

    QScrollArea* _scrollArea;
    PageKeyMotion _motion;
};
