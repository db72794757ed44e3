// An open list of suggestions under a field: the next click, the next keys and the wheel go
// where the user aims.

#include "gui/gui_test.h"
#include "gui/system_management_test.h"

#include "widgets/employee_completer.h"
#include "widgets/system_management/parental_leave_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace corvane::test;

namespace {

// Employees E0, E1 ... with the names, from the first number on.
QList<Employee> employeesNamed(const QStringList& names, int first = 0)
{
    QList<Employee> employees;
    for (const QString& who : names) {
        Employee employee;
        employee.id = QStringLiteral("E") + QString::number(first + employees.size());
        employee.name = who;
        employees.append(employee);
    }
    return employees;
}

// A scrolling page with a looked-up name field above a plain field, as in the forms.
struct Page {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QLineEdit* name = nullptr;
    QLineEdit* other = nullptr;
    EmployeeCompleter* suggestions = nullptr;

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
        suggestions = new EmployeeCompleter(name, EmployeeCompleter::Names, area.get());
        // Its model checked through every load the test makes.
        new QAbstractItemModelTester(suggestions->completer()->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, suggestions);
        suggestions->setEmployees(
            employeesNamed({QStringLiteral("张三"), QStringLiteral("张三丰"), QStringLiteral("李四")}));
        area->show();
        area->activateWindow();
    }

    QPoint inWindow(QWidget* widget) const { return widget->mapTo(area->window(), widget->rect().center()); }
};

QAbstractItemView* listOf(const QLineEdit* field = nullptr)
{
    const QString name =
        (field ? field->objectName() : QStringLiteral("nameField")) + QStringLiteral("Suggestions");
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            return qobject_cast<QAbstractItemView*>(window);
    }
    return nullptr;
}

// Where the click after the list is aimed.
enum class Place { PageField, ParentalQuotaField, ParentalQuotaCaption };

} // namespace

Q_DECLARE_METATYPE(Place)

class TestSuggestionList final : public SystemManagementTest {
    Q_OBJECT

private slots:
    void cleanup() { closeTab(); }

    void clickAfterListReachesTarget_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("typed");
        QTest::addRow("a field below on a scrolling page") << Place::PageField << QStringLiteral("张");
        QTest::addRow("parental leave: the quota field")
            << Place::ParentalQuotaField << QStringLiteral("张三");
        QTest::addRow("parental leave: the quota field's caption")
            << Place::ParentalQuotaCaption << QStringLiteral("张三");
    }

    void clickAfterListReachesTarget()
    {
        QFETCH(Place, place);
        QFETCH(QString, typed);
        std::unique_ptr<Page> page;
        QWidget* window = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* other = nullptr;
        QWidget* aim = nullptr;
        if (place == Place::PageField) {
            page = std::make_unique<Page>();
            window = page->area.get();
            name = page->name;
            aim = other = page->other;
        } else {
            openTab({staffMember(QStringLiteral("E1"), QStringLiteral("张三")),
                     staffMember(QStringLiteral("E2"), QStringLiteral("张三丰"))});
            ParentalLeaveDialog::openOver(**_parentalLeave);
            QTRY_VERIFY((window = visibleWindow(QStringLiteral("parentalLeaveDialog"))));
            QTRY_COMPARE((*_parentalLeave)->employees().size(), qsizetype(2));
            name = child<QLineEdit>(window, QStringLiteral("parentalEmployeeNameField"));
            aim = other = child<QLineEdit>(window, QStringLiteral("parentalQuotaField"));
            if (place == Place::ParentalQuotaCaption) {
                aim = nullptr;
                for (QLabel* label : window->findChildren<QLabel*>()) {
                    if (label->text() == QStringLiteral("每周年额度(天)"))
                        aim = label;
                }
                QVERIFY(aim);
            }
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));
        typeInto(name, typed);
        QAbstractItemView* list = listOf(name);
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());

        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          aim->mapTo(window, aim->rect().center()));
        QTRY_VERIFY(!list->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), other);
        // The next keys land in the clicked field, not in the name field. (The offscreen
        // platform leaves the closed list the active window, so they go to the focus widget.)
        for (char c : {'1', '0'})
            QTest::keyClick(QApplication::focusWidget(), c);
        QCOMPARE(other->text(), QStringLiteral("10"));
        QCOMPARE(name->text(), typed);
        if (place != Place::PageField)
            QCOMPARE(std::as_const(**_parentalLeave).form().form.quota, QStringLiteral("10"));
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

    // The list reloaded while it is open: the rows shown and the employee picked are the new
    // list's, never the one at the same row of the old list.
    void reloadWhileListOpen()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(page.area.get()));
        typeInto(page.name, QStringLiteral("张"));
        QAbstractItemView* list = listOf();
        QTRY_VERIFY(list && list->isVisible());
        QCOMPARE(list->model()->rowCount(), 2);

        page.suggestions->setEmployees(
            employeesNamed({QStringLiteral("李四"), QStringLiteral("张飞"), QStringLiteral("张良")}, 10));
        QStringList picked;
        QObject::connect(page.suggestions, &EmployeeCompleter::employeePicked, page.suggestions,
                         [&picked](const Employee& employee) { picked.append(employee.id); });
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("张良"));
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(picked, QStringList{QStringLiteral("E12")});
    }
};

CORVANE_GUI_TEST_MAIN(TestSuggestionList)
#include "test_suggestion_list.moc"
