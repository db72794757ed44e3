#pragma once

#include "app/app_setup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

// The main of a GUI test: the application is set up exactly as the program sets it up.
#define CORVANE_GUI_TEST_MAIN(TestObject)                                                                    \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        QApplication app(argc, argv);                                                                        \
        setupApplication(app);                                                                               \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

namespace corvane::test {

// The visible top-level window (dialog, message box) with that object name, or null.
QWidget* visibleWindow(const QString& objectName);

// Replaces the field's text as a user would type it. Text outside Latin-1 goes in as one
// committed input-method string (QTest::keyClicks refuses it).
void typeInto(QLineEdit* field, const QString& text);

// Returns once the work queued so far for after the next frame (zero-delay timers started
// before this call) has run.
void runQueuedFrames();

// Returns once the work started so far has been handled as far as its first answer from the
// database: the frames queued so far, one round trip through the database worker (its jobs
// run in order, so every job posted before has answered) and the frames queued meanwhile.
// Comes before asserting that an action did nothing, which a fixed wait proves only when the
// action is quick.
void settleStartedWork();

// Clicks a button that must be visible and enabled.
void clickButton(QAbstractButton* button);

// Sets the widget's font to three times its pixel size: a table reloaded in it must measure
// its texts again rather than take the widths of the load before.
void tripleFontSize(QWidget* widget);

// The named child of a type, failing the test when it is absent.
template <typename T> T* child(const QObject* root, const QString& objectName)
{
    T* found = root ? root->findChild<T*>(objectName) : nullptr;
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no child ") + objectName), __FILE__, __LINE__);
    return found;
}

} // namespace corvane::test
