// The CSV file kinds' reader: under every form, the rows it reads from a file are written
// as a file (with the form's header) that reads as the same rows again; a quoted file read
// in parts gives the same rows.

#include "fuzz_support.h"

#include "core/errors.h"
#include "exchange/csv_file.h"

#include <algorithm>
#include <vector>

using namespace corvane;

namespace {

QString shown(const QList<CsvFileRow>& rows)
{
    QString text;
    for (const CsvFileRow& row : rows)
        text += QString::number(row.position) + QStringLiteral(": [") + row.cells.join(QStringLiteral("|")) +
                QStringLiteral("]\n");
    return text;
}

// The form the first byte picks: cells, line ends, BOM rule, header test and the blank-row
// rule, over a header of two cells.
CsvFileForm pickedForm(std::uint8_t pick)
{
    static const CsvCells cells[] = {CsvCells::Quoted, CsvCells::Plain, CsvCells::WholeLine};
    static const CsvHeaderTest tests[] = {CsvHeaderTest::None,        CsvHeaderTest::LeadingCells,
                                          CsvHeaderTest::ContainsAll, CsvHeaderTest::Exact,
                                          CsvHeaderTest::SomeCell,    CsvHeaderTest::Search};
    CsvFileForm form;
    form.cells = cells[pick % 3];
    form.header = form.cells == CsvCells::WholeLine
                      ? QStringList{QStringLiteral("名")}
                      : QStringList{QStringLiteral("日期"), QStringLiteral("类型")};
    form.headerTest = tests[(pick / 3) % 6];
    // The test sees the cells as read: a kept byte-order mark stays in the first one.
    form.isHeader = [first = form.header.first()](const QStringList& row) {
        return std::any_of(row.begin(), row.end(),
                           [&](const QString& cell) { return QString(cell).remove(QChar(0xFEFF)) == first; });
    };
    form.lineEnds = (pick / 18) % 2 ? CsvLineEnds::AfterEvery : CsvLineEnds::Between;
    form.bomOnRead = (pick / 36) % 2 ? csv::Bom::Keep : csv::Bom::Strip;
    form.format.lineEnd = (pick / 72) % 2 ? QStringLiteral("\n") : QStringLiteral("\r\n");
    // Rows that end at CR LF alone go with the CR LF line end.
    form.format.rowEndsAtCrLfOnly =
        (pick / 144) % 2 && form.cells == CsvCells::Quoted && form.format.lineEnd == QStringLiteral("\r\n");
    form.dropBlankRows = (pick / 144) % 2 == 0;
    form.emptyRefusal = QStringLiteral("空");
    form.noRowsRefusal = (pick / 144) % 2 ? std::optional<QString>() : QStringLiteral("无数据");
    form.headerRefusal = QStringLiteral("表头");
    return form;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const CsvFileForm form = pickedForm(data[0]);
    const auto read = fuzz::readOrNone([&] { return readCsvRows(form, fuzz::bytes(data + 1, size - 1)); });
    if (!read)
        return 0;
    const CsvFileRows& first = *read;
    if (form.cells == CsvCells::Quoted) {
        // Read in parts, cut wherever the text's size puts the cuts: the same rows.
        CsvPartedReader parted(form, fuzz::bytes(data + 1, size - 1), 2 + size % 7);
        FUZZ_CHECK(parted.refusal() == first.refusal, first.refusal.value_or(QStringLiteral("(none)")));
        std::vector<QList<QStringList>> taken(parted.slotCount());
        QList<CsvFileRow> rows;
        qsizetype position = parted.firstPosition();
        for (const std::size_t slot : parted.read([&](std::size_t s, QStringList&&cells) {
                 taken[s].append(std::move(cells));
                 return true;
             })) {
            for (const QStringList& cells : taken[slot])
                rows.append({position++, cells});
        }
        bool same = rows.size() == first.rows.size();
        for (qsizetype i = 0; same && i < rows.size(); ++i)
            same = rows[i].position == first.rows[i].position && rows[i].cells == first.rows[i].cells;
        FUZZ_CHECK(same, shown(first.rows) + QStringLiteral("---\n") + shown(rows));
    }
    if (first.refusal) {
        FUZZ_CHECK(first.rows.isEmpty(), *first.refusal);
        return 0;
    }
    csv::Rows rows{form.header};
    for (const CsvFileRow& row : first.rows)
        rows.append(row.cells);
    const QByteArray written = writeCsvRows(form, rows);
    const CsvFileRows second = readCsvRows(form, written);
    const QString detail = shown(first.rows) + QStringLiteral("---\n") + QString::fromUtf8(written);
    if (first.rows.isEmpty() && form.noRowsRefusal) {
        FUZZ_CHECK(second.refusal == form.noRowsRefusal, detail);
        return 0;
    }
    FUZZ_CHECK(!second.refusal, detail);
    FUZZ_CHECK(second.rows.size() == first.rows.size(),
               detail + QStringLiteral("---\n") + shown(second.rows));
    for (qsizetype i = 0; i < first.rows.size(); ++i)
        FUZZ_CHECK(second.rows.at(i).cells == first.rows.at(i).cells,
                   detail + QStringLiteral("---\n") + shown(second.rows));
    return 0;
}
