#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QBoxLayout;
class QScrollArea;
class QWidget;

// Keeps cards of a scrolling page as wide as the visible page less the column's margins, at
// most `maxWidth` and never less than their contents need, refitted whenever the window's
// width changes. A wider card further down (a fixed 1200 table) makes the page scroll
// sideways; these stay in view instead, at the page's left edge, where it starts, while the
// visible page is narrower than `maxWidth`, else centred.
class VisibleWidthFit final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VisibleWidthFit)

public:
    // `column` is the page content's layout holding the cards; the fit lives as long as `page`.
    VisibleWidthFit(QScrollArea* page, QBoxLayout* column, const QList<QWidget*>& cards, int maxWidth);

    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page's viewport, not the page: while the page is being destroyed its viewport
    // still sends events, and the page is no scroll area any more by then.
    QPointer<QWidget> _viewport;
    QPointer<QBoxLayout> _column;
    QList<QPointer<QWidget>> _cards;
    int _maxWidth;
};
