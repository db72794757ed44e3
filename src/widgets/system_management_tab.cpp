#include "widgets/system_management_tab.h"

SystemManagementTab::SystemManagementTab(std::function<void()> onDataUpdated, QWidget* parent)
    : QWidget(parent), onDataUpdated(std::move(onDataUpdated))
{
    setObjectName(QStringLiteral("systemManagementTab"));
}

void SystemManagementTab::openParentalLeaveDialog() {}

void SystemManagementTab::handlePageUp() {}

void SystemManagementTab::handlePageDown() {}

void SystemManagementTab::handleHome() {}

void SystemManagementTab::handleEnd() {}
