#pragma once

#include "exchange/xlsx_workbook.h"

#include <functional>

namespace corvane {

// Runs `build` on a pool thread while this thread puts the rows it makes into `book`, so
// that building the rows and writing them overlap. The rows pass in batches through a short
// queue: at most a few thousand rows are held at once, whatever the workbook's size. Without
// a free pool thread, `build` writes into `book` here.
//
// `book` sees the same sheets and rows in the same order as from `build` directly, and the
// same error: what `build` raises after the rows before it are written, or what `book`
// raises for a row (through the row's refusal); a refused row stops `build` at its next row.
void writeWhileBuilding(WorkbookSink& book, const std::function<void(WorkbookSink& rows)>& build);

} // namespace corvane
