#pragma once

#include <QString>

class QDialog;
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

// Makes a dialog whose body is a scrolling column (from addScrollingColumn) tall enough to
// show the whole column when the screen has room; it never shrinks the dialog.
void growToContent(QDialog* dialog, QVBoxLayout* column);
