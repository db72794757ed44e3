// Rows made on a pool thread and written on the caller's: the workbook must see what the
// builder made, in order, and the first error of either side, as if it were built directly.

#include "core/errors.h"
#include "exchange/workbook_pipeline.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Writes each call down as one line of text; refuses the row at `refuseAt` (counted over
// every call) with a writer's error.
class TracingSink final : public WorkbookSink {
public:
    QStringList calls;
    std::optional<qsizetype> refuseAt;

    void addSheet(const QString& name) override { take(u"sheet "_s + name); }
    void continueSheet(int index) override { take(u"back to sheet "_s + QString::number(index)); }
    void appendRow(std::span<const WorkbookCell> cells) override
    {
        QStringList texts;
        for (const WorkbookCell& cell : cells) {
            texts.append(cell.kind() == WorkbookCell::Kind::Number ? QString::number(cell.number())
                                                                   : QString::fromUtf8(cell.text()));
        }
        take(texts.join(u'|'));
    }
    void appendEmptyRow() override { take(u"(empty)"_s); }
    void freezeRows(int rows) override { take(u"freeze "_s + QString::number(rows)); }

private:
    void take(const QString& call)
    {
        if (refuseAt && calls.size() == *refuseAt)
            throw WorkbookError(u"too long"_s);
        calls.append(call);
    }
};

// A builder of `rows` rows over two sheets (the second with frozen lines), the last quarter
// back on the first, with empty rows and refusals that name the row; it raises after `failAfter` rows when
// given, and counts the rows it made.
struct Builder {
    explicit Builder(int rows_)
        : rows(rows_)
    {
    }

    int rows = 0;
    std::optional<int> failAfter;
    int made = 0;

    void operator()(WorkbookSink& book)
    {
        for (int row = 0; row < rows; ++row) {
            if (failAfter && row == *failAfter)
                throw Error(u"count failed"_s);
            if (row == 0)
                book.addSheet(u"一"_s);
            if (row == rows / 2) {
                book.addSheet(u"二"_s);
                book.freezeRows(2);
            }
            if (row == rows * 3 / 4)
                book.continueSheet(0);
            if (row % 97 == 0) {
                book.appendEmptyRow();
            } else if (row % 2 == 0) {
                book.appendRow({QString::number(row), row, QString()});
            } else {
                const WorkbookCell cells[] = {u"第%1行"_s.arg(row), 0.5};
                book.appendRowFrom(cells, [row](const WorkbookError& error) {
                    throw WorkbookError(u"row %1: %2"_s.arg(row).arg(error.message()));
                });
            }
            ++made;
        }
    }
};

QString messageOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& error) {
        return error.message();
    }
    return u"(none)"_s;
}

} // namespace

class TestWorkbookPipeline : public QObject {
    Q_OBJECT

private slots:
    void sameCallsAsDirect_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addRow("nothing") << 0;
        QTest::addRow("one row") << 1;
        QTest::addRow("less than a batch") << 300;
        QTest::addRow("many batches, more than the queue holds") << 20011;
    }
    void sameCallsAsDirect()
    {
        QFETCH(int, rows);
        TracingSink direct;
        Builder directly(rows);
        directly(direct);
        TracingSink piped;
        writeWhileBuilding(piped, Builder(rows));
        QCOMPARE(piped.calls.size(), direct.calls.size());
        QCOMPARE(piped.calls, direct.calls);
    }

    // The first error wins, with the rows before it written: a refused row through its
    // refusal, a row refused without one with the writer's own error, the builder's error.
    void firstErrorAfterTheRowsBefore_data()
    {
        QTest::addColumn<int>("refuseAt");  // -1: none
        QTest::addColumn<int>("failAfter"); // -1: never
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("written");
        // The calls: "sheet 一", then row 0 (empty), row 1, row 2 ...; odd rows carry a refusal.
        QTest::addRow("refused row with a refusal") << 5000 << -1 << u"row 4999: too long"_s << 5000;
        QTest::addRow("refused row without one") << 3 << -1 << u"too long"_s << 3;
        QTest::addRow("builder fails") << -1 << 3000 << u"count failed"_s << 3001;
        QTest::addRow("refusal before the builder fails") << 1000 << 3000 << u"row 999: too long"_s << 1000;
    }
    void firstErrorAfterTheRowsBefore()
    {
        QFETCH(int, refuseAt);
        QFETCH(int, failAfter);
        QFETCH(QString, message);
        QFETCH(int, written);
        TracingSink book;
        if (refuseAt >= 0)
            book.refuseAt = refuseAt;
        Builder builder(200000);
        if (failAfter >= 0)
            builder.failAfter = failAfter;
        QCOMPARE(messageOf([&] { writeWhileBuilding(book, std::ref(builder)); }), message);
        QCOMPARE(book.calls.size(), qsizetype(written));
        // A refusal stops the builder soon after: it is held back by the short queue.
        if (refuseAt >= 0)
            QVERIFY2(builder.made < 50000, qPrintable(QString::number(builder.made)));
    }
};

QTEST_GUILESS_MAIN(TestWorkbookPipeline)
#include "test_workbook_pipeline.moc"
