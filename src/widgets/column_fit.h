#pragma once

#include <QSet>
#include <QString>

class QTableView;

// The width a column needs to show each of `texts` whole on one line, with the room its
// cells keep around their text, and never less than its header label and sort marker take:
// what a table sized to its contents gives the column. Measures each text once, so callers
// hand over the distinct texts of a column, not one per row.
int wholeTextWidth(const QTableView* view, int column, const QSet<QString>& texts);
