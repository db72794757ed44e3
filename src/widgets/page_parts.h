#pragma once

#include <QString>

class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Pieces that pages and dialogs are put together from.

// The blue title bar with its centred title; leading (a back button) may be null.
QFrame* buildAppBar(const QString& title, QWidget* leading);

// A dialog's title line.
QLabel* buildDialogTitle(const QString& title);

// Sets up a modal question or message dialog: its title line and its wrapping plain text
// over a right-aligned row, returned, for the dialog's buttons.
QHBoxLayout* buildMessageDialog(QDialog* dialog, const QString& objectName, const QString& title,
                                const QString& text);

// A field with its caption above it and, when given, a line under it (an error line). A
// press on the caption puts the cursor into the field.
// `bottomMargin` keeps the rows of a form apart; a box with one is topped up with a stretch,
// so the caption stays above the field when the row is taller.
QWidget* buildLabelledField(const QString& label, QWidget* field, QWidget* below = nullptr,
                            int bottomMargin = 0);

// A flat text button that Enter in a field does not press.
QPushButton* buildTextButton(const QString& text, const QString& objectName);

// Adds a vertically scrolling area to `into` (stretching) and gives the column inside it.
QVBoxLayout* addScrollingColumn(QVBoxLayout* into);

// Makes a dialog whose body is a scrolling column (from addScrollingColumn) tall enough to
// show the whole column when the screen has room; it never shrinks the dialog.
void growToContent(QDialog* dialog, QVBoxLayout* column);

// Scrolls a dialog's column (from addScrollingColumn) so that all of `child` shows: a message
// that appears at the column's end is not left cut at the area's edge.
void revealInColumn(QVBoxLayout* column, QWidget* child);
