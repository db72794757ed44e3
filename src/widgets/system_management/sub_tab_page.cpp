/*
 * Fills the whole page with one scroll area and gives subclasses, through column(), the vertical
 * layout of its content widget to put their sections in.
 */
#include "widgets/system_management/sub_tab_page.h"

#include "widgets/scroll_paging.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int pageMoveMs = 300;
constexpr int endMoveMs = 500;

} // namespace

SubTabPage::SubTabPage(const QString& objectName, double pageShare, QWidget* parent)
    : TabPage(objectName, newPageScrollArea(objectName + QStringLiteral("Scroll")),
              PageKeyMotion{PageKeyMotion::Measure::Viewport, pageShare, pageMoveMs, endMoveMs}, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea());
    // Created without a parent: setWidget() below hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    content->setObjectName(objectName + QStringLiteral("Content"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, 16);
    _column->setSpacing(16);
    scrollArea()->setWidget(content);
}
