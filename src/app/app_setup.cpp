#include "app/app_setup.h"

#include "widgets/theme.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>

namespace {

// Fusion with the tooltip delay that the clipped table cells ask for.
class CorvaneStyle final : public QProxyStyle {
public:
    CorvaneStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 400;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QString applicationStyleSheet()
{
    using theme::css;
    const QString primary = css(theme::primary);
    const QString dividerColour = css(theme::divider);
    QString sheet;
    // Page background and cards.
    sheet += QStringLiteral("CorvaneApp, QStackedWidget#routeStack { background: %1; }\n")
                 .arg(css(theme::pageBackground));
    sheet += QStringLiteral("QFrame[card=\"true\"] { background: white; border-radius: 12px; }\n");
    sheet += QStringLiteral("QDialog { background: white; }\n");
    // Raised buttons.
    sheet += QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                            " padding: 12px 24px; }\n")
                 .arg(primary);
    sheet += QStringLiteral("QPushButton:hover { background: %1; }\n").arg(css(0xFF3C78FF));
    sheet += QStringLiteral("QPushButton:pressed { background: %1; }\n").arg(css(0xFF0E42D2));
    sheet += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
                 .arg(css(theme::primary, 0.38), css(0xFFFFFFFF, 0.9));
    // Text buttons.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 6px 12px;"
                 " border-radius: 8px; }\n")
                 .arg(primary);
    sheet += QStringLiteral("QPushButton[variant=\"text\"]:hover { background: %1; }\n")
                 .arg(css(theme::primary, 0.08));
    sheet +=
        QStringLiteral("QPushButton[variant=\"text\"]:disabled { color: %1; background: transparent; }\n")
            .arg(css(0xFF000000, 0.38));
    // Outlined input fields.
    sheet += QStringLiteral(
                 "QLineEdit, QComboBox, QDateEdit, QSpinBox, QDoubleSpinBox, QPlainTextEdit, QTextEdit {"
                 " background: white; border: 2px solid %1; border-radius: 12px; padding: 12px; }\n")
                 .arg(dividerColour);
    sheet += QStringLiteral(
                 "QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,"
                 " QPlainTextEdit:focus, QTextEdit:focus { border-color: %1; }\n")
                 .arg(primary);
    sheet +=
        QStringLiteral("QLineEdit:disabled, QLineEdit:read-only { background: %1; }\n").arg(css(0xFFF7F8FA));
    // The drop-down part of a box sits inside its rounded border, without a frame of its own.
    sheet += QStringLiteral(
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
        " border: none; width: 24px; }\n"
        "QComboBox::down-arrow { image: url(:/images/arrow-down.png); width: 18px; height: 18px; }\n");
    // Dividers.
    sheet +=
        QStringLiteral(
            "QFrame[divider=\"true\"] { background: %1; border: none; max-height: 1px; min-height: 1px; }\n")
            .arg(dividerColour);
    // Labels of fields, hints under them.
    sheet += QStringLiteral("QLabel[role=\"fieldLabel\"] { color: %1; font-size: 13px; }\n")
                 .arg(css(theme::secondaryText));
    sheet += QStringLiteral("QLabel[role=\"fieldError\"] { color: %1; font-size: 12px; }\n")
                 .arg(css(theme::error));
    // App bar.
    sheet += QStringLiteral("QFrame#appBar { background: %1; }\n").arg(primary);
    sheet += QStringLiteral("QFrame#appBar QLabel { color: white; }\n");
    sheet += QStringLiteral("QToolTip { color: white; background: %1; border: none; padding: 4px 8px; }\n")
                 .arg(css(0xE6616161));
    return sheet;
}

void setupApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION_TEXT));
    QApplication::setStyle(new CorvaneStyle);

    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    // Standard buttons, date pickers and Qt's own dialogs in Chinese (确定/取消).
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);

    QFont font(QStringList{QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(14);
    QApplication::setFont(font);

    app.setStyleSheet(applicationStyleSheet());
}
