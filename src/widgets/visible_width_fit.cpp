/*
 * Fits the cards once at construction and again on each resize of the viewport, which an event
 * filter reports.
 */
#include "widgets/visible_width_fit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>

#include <algorithm>

VisibleWidthFit::VisibleWidthFit(QScrollArea* page, QBoxLayout* column, const QList<QWidget*>& cards,
                                 int maxWidth)
    : QObject(page)
    , _viewport(page->viewport())
    , _column(column)
    , _maxWidth(maxWidth)
{
    for (QWidget* card : cards)
        _cards.append(card);
    _viewport->installEventFilter(this);
    fit();
}

void VisibleWidthFit::fit()
{
    if (!_column || !_viewport)
        return;
    const QMargins margins = _column->contentsMargins();
    // With margins of 24 on both sides and a maximum of 1200, a viewport of 1000 gives cards 952
    // wide at the left; one of 1400 leaves 1352, so they are 1200 wide and centred.
    const int room = _viewport->width() - margins.left() - margins.right();
    const Qt::Alignment side = room < _maxWidth ? Qt::AlignLeft : Qt::AlignHCenter;
    for (QWidget* card : _cards) {
        if (!card)
            continue;
        card->setFixedWidth(std::clamp(room, card->minimumSizeHint().width(), _maxWidth));
        _column->setAlignment(card, side);
    }
}

bool VisibleWidthFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _viewport && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}
