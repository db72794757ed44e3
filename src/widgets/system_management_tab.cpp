#include "widgets/system_management_tab.h"

#include "widgets/scroll_paging.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int pageMoveMs = 300;
constexpr int endMoveMs = 500;

} // namespace

SystemManagementTab::SystemManagementTab(std::function<void()> onDataUpdated, QWidget* parent)
    : QWidget(parent)
    , onDataUpdated(std::move(onDataUpdated))
    , _scrollArea(newPageScrollArea(QStringLiteral("systemManagementScroll")))
{
    setObjectName(QStringLiteral("systemManagementTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scrollArea);
}

void SystemManagementTab::openParentalLeaveDialog() {}

// Until the sub-tabs arrive the page scrolls as the staff sub-tab, selected first, does.
void SystemManagementTab::handlePageUp()
{
    scrollPaging::animateBy(_scrollArea, -scrollPaging::viewportHeight(_scrollArea), pageMoveMs);
}

void SystemManagementTab::handlePageDown()
{
    scrollPaging::animateBy(_scrollArea, scrollPaging::viewportHeight(_scrollArea), pageMoveMs);
}

void SystemManagementTab::handleHome()
{
    scrollPaging::animateToTop(_scrollArea, endMoveMs);
}

void SystemManagementTab::handleEnd()
{
    scrollPaging::animateToBottom(_scrollArea, endMoveMs);
}
