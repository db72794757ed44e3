#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvane::csv {

// The files we exchange differ in their line ends and in what they quote, so every file
// kind states its own format.
struct Format {
    QChar fieldDelimiter = u',';
    QChar textDelimiter = u'"';
    QString lineEnd = QStringLiteral("\r\n"); // written between rows, never after the last
    // Some installations write a bare LF inside a cell without quoting it; their files end
    // rows at CR LF only, and a bare LF there stays in its cell.
    bool rowEndsAtCrLfOnly = false;
};

using Rows = QList<QStringList>;

// Rows as CSV text. A cell holding the field delimiter, the text delimiter, CR or LF is
// enclosed in text delimiters, each text delimiter inside it doubled; every other cell is
// written as it is. Rows are joined by the line end; the last row has none. A last row of
// one empty cell is written as an enclosed empty cell, so that it reads back as a row.
QString write(const Rows& rows, const Format& format = {});

// Rows written one cell at a time straight into UTF-8 bytes after `prefix` (a byte-order
// mark): the bytes of prefix + write(rows, format).toUtf8(), without a list of every row or
// a text of the whole file in between. With `enclose` false every cell is written as it is
// and a last row of one empty cell stays empty (the plain files).
class Utf8Writer {
public:
    explicit Utf8Writer(const Format& format, const QByteArray& prefix = {}, bool enclose = true);
    Utf8Writer(const Utf8Writer&) = delete;
    Utf8Writer& operator=(const Utf8Writer&) = delete;

    // The next cell of the current row. An empty one, as most cells of a sparse file are, is
    // only its delimiter.
    void cell(QStringView text)
    {
        if (text.isEmpty())
            beginCell(true);
        else
            textCell(text);
    }
    void cell(QLatin1StringView text);
    // A cell given as UTF-8 (a stored JSON string): the bytes of cell(QString::fromUtf8(utf8)),
    // copied as they stand where nothing in them needs the conversion.
    void utf8Cell(QByteArrayView utf8);
    // The same where the bytes go in as they stand (well-formed UTF-8 without a byte-order
    // mark or noncharacter); false, and nothing written, otherwise.
    bool tryUtf8Cell(QByteArrayView utf8);
    // Ends the current row (one without cells is an empty line); the next cell starts a new one.
    void endRow();
    // The bytes, the line end after the last row too when `lineEndAfterLast` (and a row was
    // written). The writer is spent afterwards.
    QByteArray finish(bool lineEndAfterLast = false);

    // A file written in parts, each by a writer of its own, the parts' bytes joined in order:
    // a writer of a later part is made without a prefix and told first that rows come before
    // its own (its first row starts with the line end); every part but the last ends with
    // finishPart(), the last with finish().
    void followRows() { _lineEnd = true; }
    QByteArray finishPart();

private:
    void text(QStringView text);
    // Room for `bytes` more at _at.
    void ensure(qsizetype bytes)
    {
        if (_limit - _at < bytes)
            grow(bytes);
    }
    void grow(qsizetype bytes);
    // A few bytes, the delimiter's or the line end's, copied one by one: cheaper than a call
    // to memcpy for each of a file's hundreds of thousands.
    void bytes(const QByteArray& utf8)
    {
        ensure(utf8.size());
        for (const char c : utf8)
            *_at++ = c;
    }
    void textCell(QStringView text);
    void startContent()
    {
        if (_lineEnd)
            bytes(_lineEndUtf8);
        _lineEnd = false;
    }
    void beginCell(bool empty)
    {
        if (_cells == 0)
            startContent();
        else
            bytes(_fieldUtf8);
        ++_cells;
        _lastEmpty = empty;
    }

    Format _format;
    bool _enclose;
    // The delimiter and the line end as they go in, encoded once.
    QByteArray _fieldUtf8;
    QByteArray _lineEndUtf8;
    QByteArray _out;
    char* _at = nullptr;
    char* _limit = nullptr;
    qsizetype _rows = 0;     // rows ended
    qsizetype _cells = 0;    // cells of the current row
    bool _lastEmpty = false; // the current row's last cell is empty
    bool _lineEnd = false;   // a row ended and nothing followed it yet
    bool _lastRowOneEmpty = false;
};

// CSV text as rows of cells, each cell as it stands in the file (no trimming, no type
// guessing). A row ends at LF, a CR just before it belonging to the line end, whatever
// the format's line end; with rowEndsAtCrLfOnly a row ends at CR LF alone and any other
// CR or LF is an ordinary character. A line end after the last row adds no row; every other line,
// a blank one included, is a row (a blank line is a row with one empty cell). A cell
// that begins with the text delimiter ends at the next delimiter that is not doubled;
// inside it, field delimiters, CR and LF belong to the cell and a doubled delimiter stands
// for one. A text delimiter inside a cell that does not begin with one is an ordinary
// character. Characters between a closing delimiter and the end of the cell are kept;
// a quoted cell that is never closed takes the rest of the text. "" gives no row.
Rows read(const QString& text, const Format& format = {});

// The rows of read(), one at a time, so that a large file's rows need not all be held at
// once. The text must outlive the reader.
class RowReader {
public:
    RowReader(QStringView text, const Format& format);
    // The next row into `row` (replacing what it held); false once the text is used up.
    bool next(QStringList& row);
    // Where the next row begins, counted in characters from the start of the text.
    qsizetype offset() const { return _p - _begin; }

private:
    const QChar* _begin;
    const QChar* _p;
    const QChar* _end;
    Format _format;
    qsizetype _lastCells = 0;
};

// The UTF-8 byte-order mark, EF BB BF.
QByteArray utf8Bom();
// UTF-8 bytes of the text, preceded by the byte-order mark.
QByteArray encodeUtf8WithBom(const QString& text);

enum class Bom { Keep, Strip };
// Whole bytes as UTF-8 text; a byte sequence that is not valid UTF-8 raises
// FormatError("文件不是有效的UTF-8编码"). A leading byte-order mark is kept as U+FEFF
// (Bom::Keep) or dropped (Bom::Strip).
QString decodeUtf8(const QByteArray& bytes, Bom bom);

} // namespace corvane::csv
