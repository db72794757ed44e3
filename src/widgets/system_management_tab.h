#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;

// The administrators' system-management tab. Its staff, data and accounts sub-tabs arrive
// with the system-management screens; until then it is an empty page with the operations
// the main screen calls.
class SystemManagementTab final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemManagementTab)

public:
    explicit SystemManagementTab(std::function<void()> onDataUpdated, QWidget* parent = nullptr);

    // Opens the data sub-tab's parental-leave dialog when that sub-tab exists; returns at once.
    void openParentalLeaveDialog();

    // Page keys, animated: up or down by one viewport height over 300 ms, to the top or the
    // bottom over 500 ms.
    void handlePageUp();
    void handlePageDown();
    void handleHome();
    void handleEnd();

    // The tab's scrolling page.
    QScrollArea* scrollArea() const { return _scrollArea; }

    // Called by the data sub-tab after it changed data that other tabs show.
    std::function<void()> onDataUpdated;

private:
    QScrollArea* _scrollArea;
};
