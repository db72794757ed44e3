#include "widgets/data_query_tab.h"

#include "utils/next_frame.h"
#include "widgets/scroll_paging.h"

#include <QScrollArea>
#include <QVBoxLayout>

DataQueryTab::DataQueryTab(QWidget* parent)
    // Page keys move by 0.8 of the window's height, without animation.
    : TabPage(QStringLiteral("dataQueryTab"), newPageScrollArea(QStringLiteral("dataQueryScroll")),
              PageKeyMotion{}, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea());
}

void DataQueryTab::refreshData()
{
    emit dataRefreshed();
}

void DataQueryTab::resetQueryConditions()
{
    emit queryConditionsReset();
}

void DataQueryTab::tabShown()
{
    afterNextFrame(this, [this] { refreshData(); });
}

void DataQueryTab::tabHidden()
{
    afterNextFrame(this, [this] { resetQueryConditions(); });
}
