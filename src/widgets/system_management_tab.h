#pragma once

#include "widgets/tab_page.h"

// The administrators' system-management tab. Its staff, data and accounts sub-tabs arrive
// with the system-management screens (each a TabPage, returned by currentSubPage while
// selected); until then it is an empty page with the operations the main screen calls. Its
// data sub-tab emits dataChanged after it changed data that other tabs show.
class SystemManagementTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemManagementTab)

public:
    explicit SystemManagementTab(QWidget* parent = nullptr);

    // Opens the data sub-tab's parental-leave dialog when that sub-tab exists; returns at once.
    void openParentalLeaveDialog();
};
