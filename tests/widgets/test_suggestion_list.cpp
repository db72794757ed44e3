// An open list of suggestions under a field: the next click, the next keys and the wheel go
// where the user aims.

#include "gui/gui_test.h"

#include "widgets/employee_completer.h"
#include "widgets/suggestion_list.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace corvane::test;

namespace {

// A scrolling page with a looked-up name field above a plain field, as in the forms.
struct Page {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QLineEdit* name = nullptr;
    QLineEdit* other = nullptr;

    Page()
    {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        name = new QLineEdit;
        name->setObjectName(QStringLiteral("nameField"));
        other = new QLineEdit;
        other->setObjectName(QStringLiteral("otherField"));
        layout->addWidget(name);
        layout->addSpacing(300); // room for the list between the fields
        layout->addWidget(other);
        layout->addSpacing(2000);
        area->setWidget(content);
        area->setWidgetResizable(true);
        area->resize(400, 600);
        auto* suggestions = new EmployeeCompleter(name, EmployeeCompleter::Names, area.get());
        QList<Employee> employees;
        for (const QString& who :
             {QStringLiteral("张三"), QStringLiteral("张三丰"), QStringLiteral("李四")}) {
            Employee employee;
            employee.id = QStringLiteral("E") + QString::number(employees.size());
            employee.name = who;
            employees.append(employee);
        }
        suggestions->setEmployees(employees);
        guardSuggestions(suggestions->completer());
        area->show();
        area->activateWindow();
    }

    QPoint inWindow(QWidget* widget) const { return widget->mapTo(area->window(), widget->rect().center()); }
};

QAbstractItemView* listOf()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("nameFieldSuggestions"))
            return qobject_cast<QAbstractItemView*>(window);
    }
    return nullptr;
}

} // namespace

class TestSuggestionList final : public QObject {
    Q_OBJECT

private slots:
    void clickAfterListReachesTarget()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(page.area.get()));
        typeInto(page.name, QStringLiteral("张"));
        QAbstractItemView* list = listOf();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());

        QTest::mouseClick(page.area->windowHandle(), Qt::LeftButton, {}, page.inWindow(page.other));
        QTRY_VERIFY(!list->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), page.other);
        // The next keys land in the clicked field, not in the name field. (The offscreen
        // platform leaves the closed list the active window, so they go to the focus widget.)
        for (char c : {'1', '0'})
            QTest::keyClick(QApplication::focusWidget(), c);
        QCOMPARE(page.other->text(), QStringLiteral("10"));
        QCOMPARE(page.name->text(), QStringLiteral("张"));
    }

    void wheelScrollsPageWhileListOpen()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(page.area.get()));
        typeInto(page.name, QStringLiteral("张"));
        QAbstractItemView* list = listOf();
        QTRY_VERIFY(list && list->isVisible());
        QScrollBar* bar = page.area->verticalScrollBar();
        QCOMPARE(bar->value(), 0);

        // Over the page, outside the list: the list holds the pointer and is told first.
        const QPoint global = page.other->mapToGlobal(page.other->rect().center());
        QWheelEvent wheel(list->mapFromGlobal(global), global, {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        QTRY_VERIFY(bar->value() > 0);
    }
};

CORVANE_GUI_TEST_MAIN(TestSuggestionList)
#include "test_suggestion_list.moc"
