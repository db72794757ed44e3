#pragma once

#include "widgets/tab_page.h"

// The data-query tab. Its query form, results and exports arrive with the query screens;
// until then it is an empty page with the operations and notices the main screen uses:
// editRecordRequested with a result row's record when its edit button is pressed, and
// todayRecordsChanged after deleting a record whose last change falls on today.
class DataQueryTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataQueryTab)

public:
    explicit DataQueryTab(QWidget* parent = nullptr);

    // Starts the reload of the tab's lists and returns at once; failures stay in the tab.
    void refreshData();
    // Every filter back to its default, results emptied.
    void resetQueryConditions();

    // Selected: the full reload of its lists, after the next frame. Left: its filters back
    // to their defaults, after the next frame.
    void tabShown() override;
    void tabHidden() override;

signals:
    // The reload started by refreshData has ended.
    void dataRefreshed();
    // The filters are back at their defaults and the results empty.
    void queryConditionsReset();
};
