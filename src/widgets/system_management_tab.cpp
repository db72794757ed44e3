#include "widgets/system_management_tab.h"

#include "widgets/scroll_paging.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Until the sub-tabs arrive the page scrolls as the staff sub-tab, selected first, does:
// one viewport per page over 300 ms, to the top or the bottom over 500 ms.
constexpr PageKeyMotion staffMotion{PageKeyMotion::Measure::Viewport, 1.0, 300, 500};

} // namespace

SystemManagementTab::SystemManagementTab(QWidget* parent)
    : TabPage(QStringLiteral("systemManagementTab"),
              newPageScrollArea(QStringLiteral("systemManagementScroll")), staffMotion, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea());
}

void SystemManagementTab::openParentalLeaveDialog() {}
