// A dialog never exceeds the available area of its screen: it opens inside it, its content
// scrolls and its buttons stay on screen, and when it grows it stays inside (moved up).
// The process's screen is 1366×768; a 1280×800 area is given to the same fit directly (the
// offscreen platform opens every window on its first screen).

#include "gui/gui_test.h"

#include "widgets/overtime/overtime_entry_dialog.h"
#include "widgets/page_parts.h"
#include "widgets/screen_fit.h"

#include <QDialog>
#include <QFile>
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
        QTest::addColumn<QString>("button");
        const Maker tall = [](QWidget* parent) { return tallDialog(parent, 1200); };
        const Maker overtime = [](QWidget* parent) {
            return new OvertimeEntryDialog({}, std::nullopt, parent);
        };
        for (int screen : {0, 1}) {
            const QString size = screen == 0 ? u"1366x768"_s : u"1280x800"_s;
            QTest::addRow("500x800 with scrolling content, %s", qPrintable(size))
                << screen << tall << u"saveButton"_s;
            QTest::addRow("overtime entry, %s", qPrintable(size)) << screen << overtime << u"saveButton"_s;
        }
    }

    void insideTheScreen()
    {
        QFETCH(int, screen);
        QFETCH(Maker, make);
        QFETCH(QString, button);
        const QRect area =
            screen == 0 ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1280, 800);
        QWidget window;
        window.setGeometry(area.adjusted(0, 0, -100, -100));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QDialog* dialog = make(&window);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (screen == 1)
            fitIntoArea(dialog, area);
        QTRY_VERIFY(area.contains(dialog->frameGeometry()));
        auto* save = child<QPushButton>(dialog, button);
        QVERIFY(save->isVisible());
        QVERIFY(area.contains(QRect(save->mapToGlobal(QPoint(0, 0)), save->size())));

        // Grown past the bottom edge from where it stood: moved up, still inside.
        dialog->move(dialog->x(), area.bottom() - dialog->frameGeometry().height() / 2);
        dialog->resize(dialog->width(), dialog->height() + 200);
        if (screen == 1)
            fitIntoArea(dialog, area);
        QTRY_VERIFY(area.contains(dialog->frameGeometry()));
        QVERIFY(area.contains(QRect(save->mapToGlobal(QPoint(0, 0)), save->size())));
        dialog->done(QDialog::Rejected);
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
