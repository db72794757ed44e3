#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QTableView;

// The advances of a load's texts in the font they were measured in, kept for the next load
// of the same table: a reload mostly meets the same texts again, and measures only the others.
struct MeasuredTexts {
    QFont font;
    QHash<QString, int> advances;
};

// The widest text of each column of a load, and the advances of the load's texts.
struct ColumnTexts {
    QList<int> widest;                             // in the order of the columns measured
    std::shared_ptr<const MeasuredTexts> measured; // this load's texts (and none other)
};

// The widest text of each of `columns` over `rows` rows in `font`, in pixels, the texts given
// by `textOf(row, column)`, each distinct text measured once, or taken from `known` (may be
// null) where it was measured in `font`. Safe on a pool thread: a font is reentrant and each
// thread measures with font engines of its own, so a load measures its thousands of texts
// there, with a copy of the view's font taken on the view's thread.
ColumnTexts widestColumnAdvances(const QFont& font, qsizetype rows, const QList<int>& columns,
                                 const std::function<QString(qsizetype row, int column)>& textOf,
                                 const std::shared_ptr<const MeasuredTexts>& known);

// The width a column needs to show a text `widestAdvance` wide whole on one line, with the
// room its cells keep around their text, and never less than its header label and sort
// marker take: what a table sized to its contents gives the column. On the view's thread.
int wholeTextWidth(const QTableView* view, int column, int widestAdvance);
