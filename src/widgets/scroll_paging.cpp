/*
 * Builds a page's scroll area and moves its vertical scroll bar, at once or animated. The public
 * moves work out a target offset and pass it to jumpTo or animateTo, which stop a running
 * animation before they touch the bar. That animation is a named child of the bar, so no state is
 * kept here.
 */
#include "widgets/scroll_paging.h"

#include <QEasingCurve>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

// The area is returned without a parent, so the caller has to place it. Its content widget is
// owned by the area and has no layout yet.
QScrollArea* newPageScrollArea(const QString& objectName)
{
    auto* area = new QScrollArea;
    area->setObjectName(objectName);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // A page wider than the window scrolls across rather than being cut off.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setObjectName(objectName + QStringLiteral("Content"));
    area->setWidget(content);
    return area;
}

namespace scrollPaging {

namespace {

const char* const animationName = "pageKeyScrollAnimation";

QScrollBar* attachedBar(const QScrollArea* area)
{
    return area && area->widget() ? area->verticalScrollBar() : nullptr;
}

int clampedOffset(const QScrollBar* bar, double target)
{
    // With a maximum of 1000, a target of 1250.6 gives 1000, -30 gives 0 and 412.5 gives 413.
    return int(std::lround(qBound(0.0, target, double(qMax(0, bar->maximum())))));
}

// The standard ease-in-out curve: cubic Bézier (0.42, 0) (0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

void stopRunning(QScrollBar* bar)
{
    if (auto* running =
            bar->findChild<QPropertyAnimation*>(QLatin1String(animationName), Qt::FindDirectChildrenOnly)) {
        // Stopping merely schedules the deletion, because of DeleteWhenStopped; deleting at once
        // keeps the next lookup by name from finding the old animation.
        running->stop();
        delete running;
    }
}

void jumpTo(QScrollArea* area, double target)
{
    if (QScrollBar* bar = attachedBar(area)) {
        // A running animation would overwrite the new value at its next step.
        stopRunning(bar);
        bar->setValue(clampedOffset(bar, target));
    }
}

void animateTo(QScrollArea* area, double target, int durationMs)
{
    QScrollBar* bar = attachedBar(area);
    if (!bar)
        return;
    stopRunning(bar);
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setObjectName(QLatin1String(animationName));
    animation->setDuration(durationMs);
    animation->setEasingCurve(easeInOut());
    animation->setStartValue(bar->value());
    // The end is fixed here: content that grows during the move does not shift it.
    animation->setEndValue(clampedOffset(bar, target));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

int viewportHeight(const QScrollArea* area)
{
    return area ? area->viewport()->height() : 0;
}

// The delta counts from the offset shown, not from a running animation's end: at 200 on the way to
// 600, a delta of 100 lands on 300.
void jumpBy(QScrollArea* area, double delta)
{
    if (QScrollBar* bar = attachedBar(area))
        jumpTo(area, bar->value() + delta);
}

void jumpToTop(QScrollArea* area)
{
    jumpTo(area, 0);
}

void jumpToBottom(QScrollArea* area)
{
    if (QScrollBar* bar = attachedBar(area))
        jumpTo(area, bar->maximum());
}

void animateBy(QScrollArea* area, double delta, int durationMs)
{
    if (QScrollBar* bar = attachedBar(area))
        animateTo(area, bar->value() + delta, durationMs);
}

void animateToTop(QScrollArea* area, int durationMs)
{
    animateTo(area, 0, durationMs);
}

void animateToBottom(QScrollArea* area, int durationMs)
{
    // The maximum is read at the call, so the content's layout must be up to date by then.
    if (QScrollBar* bar = attachedBar(area))
        animateTo(area, bar->maximum(), durationMs);
}

} // namespace scrollPaging
