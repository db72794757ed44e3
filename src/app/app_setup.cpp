#include "app/app_setup.h"

#include "widgets/screen_fit.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTranslator>

namespace {

// Fusion with the tooltip delay that the clipped table cells ask for, "•" for each masked
// character, and standard buttons (a message box's "确定") without the platform's stock icons.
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
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // A header marks ascending order with SortDown, which Fusion draws pointing down; the
        // marker here points up for ascending and down for descending.
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element == PE_IndicatorHeaderArrow && header &&
            header->sortIndicator != QStyleOptionHeader::None) {
            QStyleOptionHeader flipped(*header);
            flipped.sortIndicator = header->sortIndicator == QStyleOptionHeader::SortDown
                                        ? QStyleOptionHeader::SortUp
                                        : QStyleOptionHeader::SortDown;
            QProxyStyle::drawPrimitive(element, &flipped, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        // The menu-like delegate that Fusion gives a combo box's list ignores the style sheet's
        // item rules and paints the current item blank; the styled delegate follows them.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (!qobject_cast<QStyledItemDelegate*>(combo->itemDelegate()))
                combo->setItemDelegate(new QStyledItemDelegate(combo));
        }
    }
};

// Qt's Chinese catalogue keeps the file dialog's words for folders and drives under the
// dialog's own name, where they were before they moved to the icon provider; they are asked
// for under the new name.
class MovedTextsTranslator final : public QTranslator {
public:
    MovedTextsTranslator(const QTranslator* catalogue, QObject* parent)
        : QTranslator(parent)
        , _catalogue(catalogue)
    {
    }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return _catalogue->translate("QFileDialog", sourceText, nullptr, n);
    }

    bool isEmpty() const override { return false; }

private:
    const QTranslator* _catalogue;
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
    // A dialog's own border: without a window manager it has no frame to set it off the page.
    sheet += QStringLiteral("QDialog { background: white; border: 1px solid %1; }\n").arg(css(0xFF86909C));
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
    // The open list of a drop-down: every item keeps its text, the current one on a light tint.
    sheet += QStringLiteral(
                 "QComboBox QAbstractItemView { background: white; border: 1px solid %1; padding: 4px 0;"
                 " outline: none; }\n"
                 "QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 12px; color: %2;"
                 " border: none; }\n"
                 "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover {"
                 " background: %3; color: %4; }\n")
                 .arg(dividerColour, css(0xFF1D2129), css(theme::primary, 0.12), primary);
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
    // Scroll bars: the handle is the filled, darker part on a light groove, in both
    // orientations (Fusion's light handle on its grey groove reads the other way round).
    sheet +=
        QStringLiteral("QScrollBar:horizontal { height: 14px; background: %1; border: none; margin: 0; }\n"
                       "QScrollBar:vertical { width: 14px; background: %1; border: none; margin: 0; }\n"
                       "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                       "QScrollBar::handle:vertical { min-height: 32px; }\n"
                       "QScrollBar::handle { background: %2; border-radius: 4px; margin: 3px; }\n"
                       "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %3; }\n"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
                       " background: none; }\n"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
            .arg(css(0xFFF2F3F5), css(0xFFA9AEB8), css(0xFF86909C));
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

    // Chinese whatever the system's locale: the default locale for numbers and dates, and Qt's
    // own catalogue for standard buttons, date pickers and dialogs (确定/取消).
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
        QApplication::installTranslator(new MovedTextsTranslator(translator, &app));
    }

    QFont font(QStringList{QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(14);
    QApplication::setFont(font);

    app.setStyleSheet(applicationStyleSheet());
    keepDialogsOnScreen(app);
}
