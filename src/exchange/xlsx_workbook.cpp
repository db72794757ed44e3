#include "exchange/xlsx_workbook.h"

#include "core/console.h"
#include "core/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

QString reasonOf(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

const QString kNoWorkbook = QStringLiteral("生成Excel数据失败");

lxw_error writeEmptyText(lxw_worksheet* sheet, lxw_format* blank, lxw_row_t row, lxw_col_t column)
{
    // The writer turns an empty text into a blank cell (or into nothing without a format).
    // In constant-memory mode the row being written is its array of cells, and every text is
    // written inline: the blank cell becomes an empty inline text.
    const lxw_error error = worksheet_write_blank(sheet, row, column, blank);
    if (error != LXW_NO_ERROR)
        return error;
    lxw_cell* cell = sheet->array ? sheet->array[column] : nullptr;
    auto* empty = static_cast<char*>(calloc(1, 1));
    if (!cell || cell->type != BLANK_CELL || !empty) {
        free(empty);
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    }
    cell->type = INLINE_STRING_CELL;
    cell->format = nullptr;
    cell->u.string = empty;
    return LXW_NO_ERROR;
}

// Column widths in the units of the sheet's digit width. Below the narrowest a column looks
// cramped beside the default ones; above the widest a long reason would push the rest of a
// row out of sight.
constexpr int kNarrowestColumn = 8;
constexpr int kWidestColumn = 50;
constexpr int kColumnMargin = 2;
// A number in the General format shows at most this many characters.
constexpr int kWidestNumber = 11;

// The width of a UTF-8 text: two units for a character from U+3000 on (CJK, full-width
// forms), one for any other. Bounded by its length in bytes, which lets most cells be
// passed over unread.
int textUnits(const QByteArray& utf8)
{
    int units = 0;
    for (const char byte : utf8) {
        const auto code = static_cast<unsigned char>(byte);
        if ((code & 0xC0) != 0x80) // not a continuation byte
            units += code >= 0xE3 ? 2 : 1;
    }
    return units;
}

int numberUnits(double number)
{
    char text[32];
    const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), number);
    return std::min(int(written.ptr - text), kWidestNumber);
}

// Widens the sheet's columns to fit the row's cells.
void measureRow(std::vector<quint16>& widths, std::span<const WorkbookCell> cells)
{
    if (cells.size() < 2)
        return;
    if (widths.size() < cells.size())
        widths.resize(cells.size(), 0);
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const WorkbookCell& cell = cells[column];
        const int known = widths[column];
        int units = 0;
        if (cell.kind() == WorkbookCell::Kind::Number) {
            if (known >= kWidestNumber)
                continue;
            units = numberUnits(cell.number());
        } else {
            if (known >= kWidestColumn || cell.text().size() <= known)
                continue;
            units = textUnits(cell.text());
        }
        if (units > known)
            widths[column] = quint16(std::min(units, kWidestColumn));
    }
}

void setColumnWidths(lxw_worksheet* sheet, const std::vector<quint16>& widths)
{
    for (std::size_t column = 0; column < widths.size(); ++column) {
        if (widths[column] == 0)
            continue; // only ever under a row of one cell: the default width
        const int width = std::clamp(widths[column] + kColumnMargin, kNarrowestColumn, kWidestColumn);
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    }
}

// Puts the finished file at `path` by renaming it, as QSaveFile would put its copy there:
// on disk first, with the permissions of the file it replaces (a new one has those of the
// user's own mask, as the user named it), in one step. Reading a workbook of tens of
// megabytes back and writing it again cost a tenth of its writing. False where a rename
// cannot do it (another file system, a link or a folder at `path`, a system without these
// calls); the file is then still in its folder.
bool moveIntoPlace(const QString& written, const QString& path)
{
#ifdef Q_OS_UNIX
    const QFileInfo target(path);
    if (target.isSymLink() || (target.exists() && !target.isFile()))
        return false;
    if (target.exists() && !QFile::setPermissions(written, QFile::permissions(path)))
        return false;
    if (!target.exists() && ::chmod(QFile::encodeName(written).constData(), mode_t(userFileMode())) != 0)
        return false;
    QFile file(written);
    if (!file.open(QIODevice::ReadOnly) || ::fsync(file.handle()) != 0)
        return false;
    file.close();
    return ::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) == 0;
#else
    Q_UNUSED(written);
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

XlsxWorkbook::XlsxWorkbook()
{
    if (!_folder.isValid())
        throw WorkbookError(QStringLiteral("无法创建临时文件夹：") + _folder.errorString());
    _folderName = QFile::encodeName(_folder.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = _folderName.data();
    const QByteArray file = QFile::encodeName(_folder.filePath(QStringLiteral("workbook.xlsx")));
    _workbook = workbook_new_opt(file.constData(), &options);
    if (!_workbook)
        throw WorkbookError(kNoWorkbook);
    _blank = workbook_add_format(_workbook);
}

XlsxWorkbook::~XlsxWorkbook()
{
    if (_workbook)
        lxw_workbook_free(_workbook);
}

void XlsxWorkbook::addSheet(const QString& name)
{
    if (!_workbook)
        throw WorkbookError(kNoWorkbook);
    const QByteArray utf8 = name.toUtf8();
    const lxw_error refusal = workbook_validate_sheet_name(_workbook, utf8.constData());
    if (refusal != LXW_NO_ERROR)
        throw WorkbookError(QStringLiteral("工作表名“%1”无效：%2").arg(name, reasonOf(refusal)));
    lxw_worksheet* sheet = workbook_add_worksheet(_workbook, utf8.constData());
    if (!sheet)
        throw WorkbookError(QStringLiteral("无法添加工作表“%1”").arg(name));
    _sheets.push_back({sheet, name, 0, {}});
    _current = &_sheets.back();
}

void XlsxWorkbook::continueSheet(int index)
{
    if (!_workbook || index < 0 || std::size_t(index) >= _sheets.size())
        throw WorkbookError(kNoWorkbook);
    _current = &_sheets[std::size_t(index)];
}

void XlsxWorkbook::appendRow(std::span<const WorkbookCell> cells)
{
    if (!_current)
        throw WorkbookError(kNoWorkbook);
    lxw_worksheet* const sheet = _current->sheet;
    const lxw_row_t row = _current->nextRow;
    lxw_col_t column = 0;
    for (const WorkbookCell& cell : cells) {
        lxw_error error = LXW_NO_ERROR;
        if (cell.kind() == WorkbookCell::Kind::Number) {
            if (!std::isfinite(cell.number()))
                throw WorkbookError(QStringLiteral("工作表“%1”第 %2 行第 %3 列：无效的数字")
                                        .arg(_current->name)
                                        .arg(row + 1)
                                        .arg(column + 1));
            error = worksheet_write_number(sheet, row, column, cell.number(), nullptr);
        } else if (cell.text().isEmpty()) {
            error = writeEmptyText(sheet, _blank, row, column);
        } else {
            error = worksheet_write_string(sheet, row, column, cell.text().constData(), nullptr);
        }
        if (error != LXW_NO_ERROR)
            throw WorkbookError(QStringLiteral("工作表“%1”第 %2 行第 %3 列：%4")
                                    .arg(_current->name)
                                    .arg(row + 1)
                                    .arg(column + 1)
                                    .arg(reasonOf(error)));
        ++column;
    }
    measureRow(_current->widths, cells);
    ++_current->nextRow;
}

void XlsxWorkbook::appendEmptyRow()
{
    const WorkbookCell empty{QString()};
    appendRow(std::span<const WorkbookCell>(&empty, 1));
}

void XlsxWorkbook::freezeRows(int rows)
{
    if (!_current)
        throw WorkbookError(kNoWorkbook);
    worksheet_freeze_panes(_current->sheet, lxw_row_t(std::max(rows, 0)), 0);
}

QString XlsxWorkbook::close()
{
    if (!_workbook)
        throw WorkbookError(kNoWorkbook);
    // The writer puts the columns before the rows when it assembles each sheet: widths set
    // now hold for the rows already written.
    for (const Sheet& sheet : _sheets)
        setColumnWidths(sheet.sheet, sheet.widths);
    lxw_workbook* workbook = _workbook;
    _workbook = nullptr; // the close frees the writer on every path
    _current = nullptr;
    _sheets.clear();
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        consoleLine(QStringLiteral("生成Excel数据失败：") + reasonOf(error));
        throw WorkbookError(kNoWorkbook);
    }
    const QString written = _folder.filePath(QStringLiteral("workbook.xlsx"));
    if (QFileInfo(written).size() <= 0)
        throw WorkbookError(kNoWorkbook);
    return written;
}

void XlsxWorkbook::saveAs(const QString& path)
{
    const QString written = close();
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeExportFolders(folder))
        throw IoError(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder)));
    if (moveIntoPlace(written, path))
        return;
    writeExportFile(path, readWholeFile(written));
}

} // namespace corvane
