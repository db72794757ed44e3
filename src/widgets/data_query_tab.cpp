#include "widgets/data_query_tab.h"

#include "widgets/scroll_paging.h"

#include <QScrollArea>
#include <QVBoxLayout>

DataQueryTab::DataQueryTab(std::function<void(LeaveRecord)> onEditRecord,
                           std::function<void()> onTodayRecordsChanged, QWidget* parent)
    : QWidget(parent)
    , onEditRecord(std::move(onEditRecord))
    , onTodayRecordsChanged(std::move(onTodayRecordsChanged))
    , _scrollArea(newPageScrollArea(QStringLiteral("dataQueryScroll")))
{
    setObjectName(QStringLiteral("dataQueryTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scrollArea);
}

void DataQueryTab::refreshData()
{
    emit dataRefreshed();
}

void DataQueryTab::resetQueryConditions()
{
    emit queryConditionsReset();
}

void DataQueryTab::handlePageUp()
{
    scrollPaging::jumpBy(_scrollArea, -0.8 * window()->height());
}

void DataQueryTab::handlePageDown()
{
    scrollPaging::jumpBy(_scrollArea, 0.8 * window()->height());
}

void DataQueryTab::handleHome()
{
    scrollPaging::jumpToTop(_scrollArea);
}

void DataQueryTab::handleEnd()
{
    scrollPaging::jumpToBottom(_scrollArea);
}
