#pragma once

#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// Pieces that pages and dialogs are put together from.

// The blue title bar with its centred title; leading (a back button) may be null.
QFrame* buildAppBar(const QString& title, QWidget* leading);

// A dialog's title line.
QLabel* buildDialogTitle(const QString& title);

// Adds a vertically scrolling area to `into` (stretching) and gives the column inside it.
QVBoxLayout* addScrollingColumn(QVBoxLayout* into);
