#pragma once

#include <QString>

class QFrame;
class QLabel;
class QStackedWidget;

// Pieces the query tab's cards are put together from.

// A card of the page: a frame styled as a card, with its object name.
QFrame* initQueryCard(QFrame* frame, const QString& objectName);

// A card's title line.
QLabel* queryCardTitle(const QString& text, const QString& objectName);

// The height of the page a stack shows, as a layout would give it.
int shownPageHeight(const QStackedWidget* stack);
