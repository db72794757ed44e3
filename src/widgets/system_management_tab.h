#pragma once

#include <QWidget>

#include <functional>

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

    void handlePageUp();
    void handlePageDown();
    void handleHome();
    void handleEnd();

    // Called by the data sub-tab after it changed data that other tabs show.
    std::function<void()> onDataUpdated;
};
