#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

struct lxw_format;
struct lxw_workbook;
struct lxw_worksheet;

namespace corvane {

// One cell of a workbook row: a text (kept as UTF-8), an integer or a real number. An empty
// text is an empty text cell.
class WorkbookCell {
public:
    enum class Kind : quint8 { Text, Number };

    WorkbookCell(const QString& text)
        : _text(text.toUtf8())
    {
    }
    // Already UTF-8: callers that write the same text on many rows convert it once.
    WorkbookCell(QByteArray utf8)
        : _text(std::move(utf8))
    {
    }
    WorkbookCell(int number)
        : _kind(Kind::Number)
        , _number(number)
    {
    }
    WorkbookCell(qint64 number)
        : _kind(Kind::Number)
        , _number(double(number))
    {
    }
    WorkbookCell(double number)
        : _kind(Kind::Number)
        , _number(number)
    {
    }

    Kind kind() const { return _kind; }
    const QByteArray& text() const { return _text; }
    double number() const { return _number; }

private:
    Kind _kind = Kind::Text;
    QByteArray _text;
    double _number = 0;
};

// A cell or a file the workbook could not take; the message is shown after "导出失败：".
class WorkbookError : public Error {
public:
    using Error::Error;
};

// Where a workbook's rows go, in order: sheets one after the other, each filled from its first
// line. The xlsx workbook below is the one the program writes; a benchmark records the cells.
class WorkbookSink {
public:
    // What a refused row raises instead of the writer's own error: that error again, saying
    // where the row came from. Kept with the row, since the writing may happen later on
    // another thread (writeWhileBuilding).
    using Refusal = std::function<void(const WorkbookError& error)>;

    virtual ~WorkbookSink() = default;
    // A new sheet at the end; the following rows go to it.
    virtual void addSheet(const QString& name) = 0;
    // Back to the sheet added `index`-th (0 the first): the following rows go to it, after
    // the rows it has. So a later sheet can be filled while what an earlier one shows is
    // still being counted.
    virtual void continueSheet(int index) = 0;
    // One row on the current sheet's next line.
    virtual void appendRow(std::span<const WorkbookCell> cells) = 0;
    void appendRow(std::initializer_list<WorkbookCell> cells)
    {
        appendRow(std::span<const WorkbookCell>(cells.begin(), cells.size()));
    }
    // The same row with its refusal, which gets the writer's error when the row is refused
    // (the error itself is raised when the refusal returns).
    virtual void appendRowFrom(std::span<const WorkbookCell> cells, const Refusal& refusal)
    {
        try {
            appendRow(cells);
        } catch (const WorkbookError& error) {
            if (refusal)
                refusal(error);
            throw;
        }
    }
    // An empty line: a row of one empty text cell.
    virtual void appendEmptyRow() = 0;
    // Keeps the current sheet's first `rows` lines in view while the lines below scroll. A
    // sink that keeps no layout ignores it.
    virtual void freezeRows(int /*rows*/) {}
};

// An xlsx workbook written row by row: named sheets, each filled from its first line in
// order. Rows go straight to the writer's temporary files (constant memory), so a workbook
// of hundreds of thousands of rows holds no list of them. Texts are always written as text
// cells, never as formulas: a reason "=HYPERLINK(...)" stays text.
//
// Each column is as wide as its widest cell (a CJK character counting two), within bounds;
// a row of one cell does not count, since its text runs on over the empty cells beside it.
// The widths are taken from every row written and set when the workbook is saved.
//
// Everything the writer puts on disk lives in a temporary folder of its own, removed when
// the object goes, whether the workbook was saved or not.
class XlsxWorkbook final : public WorkbookSink {
public:
    XlsxWorkbook(); // raises WorkbookError when the writer cannot start
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // Raises WorkbookError for a name the writer refuses.
    void addSheet(const QString& name) override;
    // Raises WorkbookError for an index of no sheet. Each sheet is still filled in line
    // order: the writer keeps each one's current line until the next line of that sheet.
    void continueSheet(int index) override;
    // Raises WorkbookError naming the sheet, the line and the writer's reason for a cell it
    // refuses (a text over 32,767 characters).
    void appendRow(std::span<const WorkbookCell> cells) override;
    using WorkbookSink::appendRow;
    void appendEmptyRow() override;
    void freezeRows(int rows) override;
    // Lines taken on the current sheet.
    int rowCount() const { return _current ? int(_current->nextRow) : 0; }

    // Serialises the workbook and puts it at `path`, a file the user named, making missing
    // folders (new ones and a new file get the user's own mode): afterwards the file holds
    // the new workbook, or the file that was there is unchanged. The workbook cannot take
    // rows afterwards. Raises WorkbookError("生成Excel数据失败") when the writer yields no
    // workbook, and IoError when the file cannot be written.
    void saveAs(const QString& path);

private:
    // Closes the writer, which frees it; gives the finished file in the folder.
    QString close();

    QTemporaryDir _folder;
    QByteArray _folderName; // the writer keeps a pointer to it
    lxw_workbook* _workbook = nullptr;
    lxw_format* _blank = nullptr; // the writer makes a cell of an empty text only with a format
    struct Sheet {
        lxw_worksheet* sheet = nullptr;
        QString name;
        quint32 nextRow = 0;
        std::vector<quint16> widths; // per column, in character units; 0 for none measured
    };
    std::vector<Sheet> _sheets; // in the order added
    Sheet* _current = nullptr;  // where rows go; none before the first sheet and after closing
};

} // namespace corvane
