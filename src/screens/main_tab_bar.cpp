#include "screens/main_tab_bar.h"

#include "widgets/theme.h"

#include <QPainter>

namespace {

constexpr int kIconSize = 20;
constexpr int kIconGap = 8;
constexpr int kSidePadding = 24;

} // namespace

MainTabBar::MainTabBar(QWidget* parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("mainTabBar"));
    setExpanding(true);
    setDrawBase(false);
    setDocumentMode(true);
    QFont labelFont = font();
    labelFont.setPixelSize(16);
    labelFont.setBold(true);
    setFont(labelFont);
    // The label is drawn by the style, moved right by half the icon and its gap so that the
    // pair is centred; the icon is drawn here.
    setStyleSheet(
        QStringLiteral("QTabBar#mainTabBar { background: %1; }"
                       " QTabBar#mainTabBar::tab { background: %1; color: %2; height: 45px;"
                       " border: none; border-bottom: 3px solid %1; padding: 0 %3px 0 %4px; }"
                       " QTabBar#mainTabBar::tab:selected { color: white; border-bottom: 3px solid white; }")
            .arg(theme::css(theme::primary), theme::css(0xFFFFFFFF, 0.7))
            .arg(kSidePadding)
            .arg(kSidePadding + kIconSize + kIconGap));
}

void MainTabBar::addIconTab(const QIcon& icon, const QString& text)
{
    _icons.insert(addTab(text), icon);
}

QRect MainTabBar::iconRect(int index) const
{
    const QRect tab = tabRect(index);
    const int labelWidth = fontMetrics().horizontalAdvance(tabText(index));
    const int pairWidth = kIconSize + kIconGap + labelWidth;
    const int left = tab.left() + (tab.width() - pairWidth) / 2;
    // The bottom line of 3 pixels belongs to the tab, so the middle is that much higher.
    const int top = tab.top() + (tab.height() - 3 - kIconSize) / 2;
    return {left, top, kIconSize, kIconSize};
}

void MainTabBar::paintEvent(QPaintEvent* event)
{
    QTabBar::paintEvent(event);
    QPainter painter(this);
    for (int index = 0; index < count(); ++index) {
        // Unselected icons are dimmed like their labels.
        painter.setOpacity(index == currentIndex() ? 1.0 : 0.7);
        _icons.value(index).paint(&painter, iconRect(index));
    }
}
