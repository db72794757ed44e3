// A dialog never exceeds the available area of its screen: it opens inside it, its content
// scrolls and its buttons stay on screen, and when it grows it stays inside (moved up).
// The process's screen is 1366×768; the other areas are given to the same fit directly (the
// offscreen platform opens every window on its first screen).

#include "gui/gui_test.h"

#include "widgets/overtime/overtime_entry_dialog.h"
#include "widgets/page_parts.h"
#include "widgets/screen_fit.h"
#include "widgets/system_management/holiday_calendar_editor.h"
#include "widgets/system_management/holiday_dialog.h"
#include "widgets/system_management/parental_leave_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/yes_no_dialog.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

using namespace corvane::test;
using namespace Qt::StringLiterals;

namespace {

// A dialog as tall as its scrolling column wants, with its buttons under the column.
QDialog* tallDialog(QWidget* parent, int contentHeight)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(u"tallDialog"_s);
    auto* layout = new QVBoxLayout(dialog);
    QVBoxLayout* column = addScrollingColumn(layout);
    auto* filler = new QWidget;
    filler->setMinimumHeight(contentHeight);
    column->addWidget(filler);
    auto* ok = new QPushButton(u"保存"_s);
    ok->setObjectName(u"saveButton"_s);
    layout->addWidget(ok);
    dialog->resize(500, 800);
    return dialog;
}

// The two list dialogs of the data settings over editors of their own (nothing loaded).
QDialog* parentalDialog(QWidget* parent, const QString& message)
{
    auto* editor = new ParentalLeaveEditor({}, parent);
    editor->form().errorText = message;
    return new ParentalLeaveDialog(editor, {}, parent);
}

QDialog* holidayDialog(QWidget* parent, const QString& message)
{
    auto* editor = new HolidayCalendarEditor({}, parent);
    if (!message.isEmpty())
        editor->form().errorText = message;
    return new HolidayDialog(editor, {}, parent);
}

} // namespace

using Maker = std::function<QDialog*(QWidget*)>;
Q_DECLARE_METATYPE(Maker)

class TestDialogScreenArea final : public QObject {
    Q_OBJECT

private slots:
    void insideTheScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QStringList>("buttons");
        const Maker tall = [](QWidget* parent) { return tallDialog(parent, 1200); };
        const Maker overtime = [](QWidget* parent) {
            return new OvertimeEntryDialog({}, std::nullopt, corvane::Clock(), parent);
        };
        const QString message = u"员工编号和姓名不能为空，子女姓名不能为空，小孩出生日期不能为空"_s;
        const Maker parental = [](QWidget* parent) { return parentalDialog(parent, {}); };
        const Maker parentalMessage = [message](QWidget* parent) { return parentalDialog(parent, message); };
        const Maker holiday = [](QWidget* parent) { return holidayDialog(parent, {}); };
        const Maker holidayMessage = [message](QWidget* parent) { return holidayDialog(parent, message); };
        const QStringList parentalButtons{u"parentalExportButton"_s, u"parentalImportButton"_s,
                                          u"parentalCloseButton"_s, u"parentalSaveButton"_s};
        const QStringList holidayButtons{u"holidayExportButton"_s, u"holidayImportButton"_s,
                                         u"holidayCloseButton"_s, u"holidaySaveButton"_s};
        // The third: 1366x768 at 125 % scaling, in logical pixels, less a task bar.
        for (int screen : {0, 1, 2}) {
            const QString size = QStringList{u"1366x768"_s, u"1280x800"_s, u"1093x574"_s}.at(screen);
            QTest::addRow("500x800 with scrolling content, %s", qPrintable(size))
                << screen << tall << QStringList{u"saveButton"_s};
            QTest::addRow("overtime entry, %s", qPrintable(size))
                << screen << overtime << QStringList{u"saveButton"_s};
            QTest::addRow("parental leave, %s", qPrintable(size)) << screen << parental << parentalButtons;
            QTest::addRow("parental leave with its message, %s", qPrintable(size))
                << screen << parentalMessage << (parentalButtons + QStringList{u"parentalErrorClose"_s});
            QTest::addRow("holidays, %s", qPrintable(size)) << screen << holiday << holidayButtons;
            QTest::addRow("holidays with a message, %s", qPrintable(size))
                << screen << holidayMessage << (holidayButtons + QStringList{u"holidayAddButton"_s});
        }
    }

    void insideTheScreen()
    {
        QFETCH(int, screen);
        QFETCH(Maker, make);
        QFETCH(QStringList, buttons);
        const QRect area = screen == 0   ? QGuiApplication::primaryScreen()->availableGeometry()
                           : screen == 1 ? QRect(0, 0, 1280, 800)
                                         : QRect(0, 0, 1093, 574);
        QWidget window;
        window.setGeometry(area.adjusted(0, 0, -100, -100));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QDialog* dialog = make(&window);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (screen != 0)
            fitIntoArea(dialog, area);
        QTRY_VERIFY(area.contains(dialog->frameGeometry()));
        // Shown whole, within the dialog (a squeezed layout puts them past its edge) and the area.
        const auto reachable = [&](const QString& name) {
            auto* button = child<QPushButton>(dialog, name);
            const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
            const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
            return button->isVisible() && dialog->rect().contains(inDialog) && area.contains(global) &&
                   button->visibleRegion().boundingRect() == button->rect();
        };
        for (const QString& name : buttons)
            QVERIFY2(reachable(name), qPrintable(name));
        // A layout given less than it needs squeezes its fields and buttons, cutting their text.
        const auto squeezed = [dialog] {
            for (QWidget* control : dialog->findChildren<QWidget*>()) {
                const bool takesInput =
                    qobject_cast<QLineEdit*>(control) || qobject_cast<QPushButton*>(control);
                if (takesInput && control->isVisible() &&
                    control->height() < control->minimumSizeHint().height())
                    return control->objectName();
            }
            return QString();
        };
        QCOMPARE(squeezed(), QString());

        // Grown past the bottom edge from where it stood: moved up, still inside.
        dialog->move(dialog->x(), area.bottom() - dialog->frameGeometry().height() / 2);
        dialog->resize(dialog->width(), dialog->height() + 200);
        if (screen != 0)
            fitIntoArea(dialog, area);
        QTRY_VERIFY(area.contains(dialog->frameGeometry()));
        for (const QString& name : buttons)
            QVERIFY2(reachable(name), qPrintable(name));
        dialog->done(QDialog::Rejected);
        delete dialog;
    }

    // A question naming a long unbroken name shows all of it, wrapped inside the dialog.
    void longNameWrapsInsideTheQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("300 Chinese characters") << QString(300, QChar(0x5F20));
        QTest::addRow("300 Chinese characters after a short name")
            << (u"Li "_s + QString(300, QChar(0x674E)));
        // No break opportunity at all: wrapped inside the word where it does not fit.
        QTest::addRow("300 Latin letters without a space") << u"Wolfeschlegelstein"_s.repeated(17).left(300);
        QTest::addRow("300 Latin letters after a short name") << (u"Li "_s + QString(300, u'M'));
    }

    void longNameWrapsInsideTheQuestion()
    {
        QFETCH(QString, name);
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* dialog = new YesNoDialog(u"确认删除"_s, u"确定要删除员工 "_s + name + u" 吗"_s, u"确定"_s,
                                       0xFFF53F3F, &window);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* text = child<QLabel>(dialog, u"dialogText"_s);
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(dialog->frameGeometry()));
        QVERIFY(text->width() >= text->minimumSizeHint().width());
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(dialog->rect().contains(QRect(text->mapTo(dialog, QPoint(0, 0)), text->size())));
        QVERIFY(child<QPushButton>(dialog, u"yesButton"_s)->isVisible());
        delete dialog;
    }
};

int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    const QString config = folder.filePath(u"screens.json"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "wide", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    setupApplication(app);
    TestDialogScreenArea test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_dialog_screen_area.moc"
