#pragma once

class QScrollArea;
class QString;

// Page-key moves of a tab's scroll view. Offsets are kept between 0 and the largest offset
// (content height less viewport height, never below 0). Each call does nothing while the
// view is absent or holds no content.
// A tab's page scroll view: vertical only, frameless, its content sized to the width.
QScrollArea* newPageScrollArea(const QString& objectName);

namespace scrollPaging {

// The height of the visible part of the view, 0 for an absent view.
int viewportHeight(const QScrollArea* area);

// Jumps without animation: by `delta` pixels from the current offset, or to the top or
// the bottom.
void jumpBy(QScrollArea* area, double delta);
void jumpToTop(QScrollArea* area);
void jumpToBottom(QScrollArea* area);

// Animated moves with an ease-in-out curve over `durationMs`. Each starts from the offset
// shown at that moment; a move still running is stopped there first.
void animateBy(QScrollArea* area, double delta, int durationMs);
void animateToTop(QScrollArea* area, int durationMs);
void animateToBottom(QScrollArea* area, int durationMs);

} // namespace scrollPaging
