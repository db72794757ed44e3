#pragma once

class QApplication;
class QRect;
class QWidget;

// Keeps a window, its frame included, inside an area of the screen: shrinks it to the area
// (its content scrolls, its buttons stay in view) and moves it up or aside where it sticks
// out. A window's minimum size gives way to the area.
void fitIntoArea(QWidget* window, const QRect& area);

// Keeps every dialog inside the available area of its screen, when it opens and whenever it
// grows.
void keepDialogsOnScreen(QApplication& app);
