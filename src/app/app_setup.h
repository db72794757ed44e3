#pragma once

#include <QString>

class QApplication;

// Sets the application up as the program runs it: Fusion style, the style sheet, the font
// families, the zh_CN locale and Qt's own Chinese texts. GUI tests call it in their main.
void setupApplication(QApplication& app);

// The one application style sheet, built from the theme's colours, radii and spacings.
QString applicationStyleSheet();
