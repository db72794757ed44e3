/*
 * Shared GUI test helpers that find windows by object name, send synthesized input to widgets and
 * wait by running the event loop. Both waits build on the same zero-delay timer.
 */
#include "gui_test.h"

#include "core/fixture.h"
#include "core/wait.h"
#include "services/database_service.h"

#include <QEventLoop>
#include <QFontInfo>
#include <QTimer>

namespace corvane::test {

QWidget* visibleWindow(const QString& objectName)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == objectName)
            return window;
    }
    return nullptr;
}

void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    // Sent on its own so that the field is emptied even when `text` is empty and no other key
    // follows.
    QTest::keyClick(field, Qt::Key_Backspace);
    bool latin1 = true;
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 0x100;
    if (latin1) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

void runQueuedFrames()
{
    // Zero-delay timers fire in the order they were started, so this one comes last.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

void settleStartedWork()
{
    runQueuedFrames();
    (void)corvane::test::waitFor(corvane::test::database().getDatabasePath());
    runQueuedFrames();
}

void clickButton(QAbstractButton* button)
{
    // A failed check returns from this helper only; the caller runs on without the click.
    QVERIFY2(button, "no button");
    QVERIFY2(button->isVisible(), qPrintable(button->objectName() + QStringLiteral(" is not visible")));
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName() + QStringLiteral(" is not enabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

void tripleFontSize(QWidget* widget)
{
    QFont larger = widget->font();
    // QFontInfo gives the size really in use; QFont::pixelSize() is -1 for a font set in points.
    larger.setPixelSize(3 * QFontInfo(larger).pixelSize());
    widget->setFont(larger);
}

} // namespace corvane::test
