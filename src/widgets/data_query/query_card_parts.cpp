/*
 * Small helpers for the query tab's cards: they name and style a frame or a title, and work out
 * the height of a stack's current page.
 */
#include "widgets/data_query/query_card_parts.h"

#include "widgets/theme.h"

#include <QFrame>
#include <QLabel>
#include <QStackedWidget>

#include <algorithm>

QFrame* initQueryCard(QFrame* frame, const QString& objectName)
{
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    return frame;
}

QLabel* queryCardTitle(const QString& text, const QString& objectName)
{
    auto* title = new QLabel(text);
    title->setObjectName(objectName);
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    return title;
}

// The stack must have a current page. A size hint of 90 with a minimum height of 120 gives 120.
int shownPageHeight(const QStackedWidget* stack)
{
    const QWidget* page = stack->currentWidget();
    return std::clamp(page->sizeHint().height(), page->minimumHeight(), page->maximumHeight());
}
