#include "widgets/system_management/sub_tab_page.h"

#include "widgets/scroll_paging.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int pageMoveMs = 300;
constexpr int endMoveMs = 500;

} // namespace

SubTabPage::SubTabPage(const QString& objectName, double pageShare, QWidget* parent)
    : QWidget(parent)
    , _scrollArea(newPageScrollArea(objectName + QStringLiteral("Scroll")))
    , _column(nullptr)
    , _pageShare(pageShare)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scrollArea);
    auto* content = new QWidget;
    content->setObjectName(objectName + QStringLiteral("Content"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, 16);
    _column->setSpacing(16);
    _scrollArea->setWidget(content);
}

void SubTabPage::_pageUp()
{
    scrollPaging::animateBy(_scrollArea, -_pageShare * scrollPaging::viewportHeight(_scrollArea), pageMoveMs);
}

void SubTabPage::_pageDown()
{
    scrollPaging::animateBy(_scrollArea, _pageShare * scrollPaging::viewportHeight(_scrollArea), pageMoveMs);
}

void SubTabPage::_scrollToTop()
{
    scrollPaging::animateToTop(_scrollArea, endMoveMs);
}

void SubTabPage::_scrollToBottom()
{
    scrollPaging::animateToBottom(_scrollArea, endMoveMs);
}
