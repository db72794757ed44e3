#include "widgets/data_query_tab.h"

DataQueryTab::DataQueryTab(std::function<void(LeaveRecord)> onEditRecord, std::function<void()> onTodayRecordsChanged,
                           QWidget* parent)
    : QWidget(parent), onEditRecord(std::move(onEditRecord)), onTodayRecordsChanged(std::move(onTodayRecordsChanged))
{
    setObjectName(QStringLiteral("dataQueryTab"));
}

void DataQueryTab::refreshData()
{
    emit dataRefreshed();
}

void DataQueryTab::resetQueryConditions()
{
    emit queryConditionsReset();
}

void DataQueryTab::handlePageUp() {}

void DataQueryTab::handlePageDown() {}

void DataQueryTab::handleHome() {}

void DataQueryTab::handleEnd() {}
