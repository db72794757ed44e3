#include "services/preferences_store.h"

#include "core/safe_save.h"
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringEncoder>

#include <sys/stat.h>

namespace corvane {

namespace {

QString keyName(const PreferenceKey& key)
{
    return QString::fromLatin1(key.name);
}

QString kindName(PreferenceKind kind)
{
    switch (kind) {
    case PreferenceKind::Text:
        return QStringLiteral("文本");
    case PreferenceKind::TextList:
        return QStringLiteral("文本列表");
    case PreferenceKind::Boolean:
        return QStringLiteral("布尔值");
    case PreferenceKind::Integer:
        return QStringLiteral("整数");
    }
    return {};
}

FormatError wrongForm(const PreferenceKey& key)
{
    return FormatError(QStringLiteral("偏好设置项 %1 不是%2").arg(keyName(key), kindName(key.kind)));
}

// --- the INI text, as QSettings writes it (and so reads it back) ---

bool isHexDigit(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

void appendHex(QByteArray& out, uint value)
{
    out += "\\x";
    out += QByteArray::number(value, 16);
}

void appendEscapedKey(QByteArray& out, const QString& key)
{
    static const char digits[] = "0123456789ABCDEF";
    for (const QChar qch : key) {
        const char16_t ch = qch.unicode();
        if (ch == u'/') {
            out += '\\';
        } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
                   ch == u'_' || ch == u'-' || ch == u'.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += digits[ch / 16];
            out += digits[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += digits[(ch >> shift) & 0xF];
        }
    }
}

// One value's text: UTF-8 with the control characters escaped, in quotes when it holds a
// separator or starts or ends with a blank. The text of a byte array keeps its bytes.
void appendEscapedText(QByteArray& out, const QString& text)
{
    const bool encode =
        !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype start = out.size();
    bool quote = false;
    bool escapeHexDigit = false; // after a \x escape, which would take a following hex digit in
    for (const QChar qch : text) {
        const char16_t ch = qch.unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            quote = true;
        if (escapeHexDigit && isHexDigit(ch)) {
            appendHex(out, ch);
            continue;
        }
        escapeHexDigit = false;
        switch (ch) {
        case u'\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && !encode)) {
                appendHex(out, ch);
                escapeHexDigit = true;
            } else if (encode) {
                out += toUtf8(QStringView(&qch, 1));
            } else {
                out += char(ch);
            }
        }
    }
    if (quote || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A value as one text, marked as QSettings marks what is no plain text.
QString valueText(const QString& name, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) + u')';
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + u')';
        if (text.startsWith(u'@'))
            text.prepend(u'@');
        return text;
    }
    default:
        throw TypeError(QStringLiteral("偏好设置项 %1 的值无法写入").arg(name));
    }
}

void appendValue(QByteArray& out, const QString& name, const QVariant& value)
{
    if (value.typeId() != QMetaType::QStringList) {
        appendEscapedText(out, valueText(name, value));
        return;
    }
    // An empty list is written as an invalid value, which reads back as the empty list.
    const QStringList list = value.toStringList();
    if (list.isEmpty())
        out += "@Invalid()";
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i != 0)
            out += ", ";
        appendEscapedText(out, valueText(name, list[i]));
    }
}

// The whole file: the entries by section (the part of the name before its first "/"), the
// top level as [General], each section's keys in order.
QByteArray iniText(const QMap<QString, QVariant>& entries)
{
    QMap<QString, QMap<QString, const QVariant*>> sections;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        sections[section].insert(slash < 0 ? it.key() : it.key().mid(slash + 1), &it.value());
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (section != sections.cbegin())
            out += '\n';
        QByteArray header;
        appendEscapedKey(header, section.key());
        if (header.isEmpty())
            header = "General";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "%General";
        out += '[' + header + "]\n";
        for (auto entry = section->cbegin(); entry != section->cend(); ++entry) {
            appendEscapedKey(out, entry.key());
            out += '=';
            appendValue(out, entry.key(), *entry.value());
            out += '\n';
        }
    }
    return out;
}

// The file's size, modification time and identity, empty when it is absent.
QByteArray fileStamp(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QByteArray::number(qint64(info.st_size)) + ' ' + QByteArray::number(qint64(info.st_mtim.tv_sec)) +
           '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(quint64(info.st_ino)) + ' ' + QByteArray::number(quint64(info.st_dev));
}

// Whether the file's last line ends: every line of a whole file does, and a write cut
// short ends in the middle of one.
bool endsWholeLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return true;
    return file.seek(file.size() - 1) && file.read(1) == "\n";
}

} // namespace

PreferencesStore::Staged::Staged(Staged&&) noexcept = default;
PreferencesStore::Staged& PreferencesStore::Staged::operator=(Staged&&) noexcept = default;
PreferencesStore::Staged::~Staged() = default;

PreferencesStore::PreferencesStore(QString filePath, std::shared_ptr<FileWriter> writer)
    : _filePath(std::move(filePath))
    , _writer(writer ? std::move(writer) : FileWriter::system())
{
    load();
    if (_unreadable)
        return;
    // A staged file that a stopped program left beside it holds nothing the file lacks:
    // what it was staged for is written again from the database at start.
    const QFileInfo file(_filePath);
    const QStringList leftovers =
        file.dir().entryList({file.fileName() + QStringLiteral(".new-??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers)
        QFile::remove(file.dir().filePath(name));
}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

QString PreferencesStore::setAside(const QDateTime& at)
{
    const QString base =
        _filePath + QStringLiteral(".unreadable-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = base;
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = base + u'-' + QString::number(n);
    QFile file(_filePath);
    if (!file.rename(kept))
        throw PreferencesError(
            QStringLiteral("偏好设置文件无法读取，也无法移到 %1：%2").arg(kept, file.errorString()));
    load();
    return kept;
}

void PreferencesStore::useWriter(std::shared_ptr<FileWriter> writer)
{
    _writer = writer ? std::move(writer) : FileWriter::system();
}

void PreferencesStore::load()
{
    // The stamp first: a change made while reading is read again at the next reread().
    const QByteArray stamp = fileStamp(_filePath);
    // QSettings only reads here; with nothing set it never writes the file.
    const QSettings settings(_filePath, QSettings::IniFormat);
    Entries entries;
    for (const QString& name : settings.allKeys())
        entries.insert(name, settings.value(name));
    _unreadable.reset();
    if (!endsWholeLine(_filePath))
        _unreadable = QStringLiteral("内容不完整");
    else if (settings.status() == QSettings::AccessError)
        _unreadable = QStringLiteral("无法读取");
    else if (settings.status() == QSettings::FormatError)
        _unreadable = QStringLiteral("格式错误");
    take(std::move(entries));
    _stamp = stamp;
}

void PreferencesStore::take(Entries entries)
{
    _entries = std::move(entries);
    ++_generation;
}

void PreferencesStore::reread()
{
    // A file that is gone (its folder too, maybe) gives nothing to take in: the entries stay.
    const QByteArray stamp = fileStamp(_filePath);
    if (!stamp.isEmpty() && stamp != _stamp)
        load();
}

bool PreferencesStore::contains(const PreferenceKey& key) const
{
    return _entries.contains(keyName(key));
}

QVariant PreferencesStore::raw(const PreferenceKey& key) const
{
    return _entries.value(keyName(key));
}

void PreferencesStore::checkKind(const PreferenceKey& key, PreferenceKind kind) const
{
    if (key.kind != kind)
        throw TypeError(QStringLiteral("偏好设置项 %1 的类型是%2").arg(keyName(key), kindName(key.kind)));
}

// INI gives back what it wrote in its own text forms: a one-element list as a plain text,
// an empty list as an invalid value, booleans and integers as texts. Within one process
// QSettings may also hand back the value as it was set. Both forms are read here.

std::optional<QString> PreferencesStore::getText(const PreferenceKey& key) const
{
    checkKind(key, PreferenceKind::Text);
    if (!contains(key))
        return std::nullopt;
    const QVariant value = raw(key);
    if (value.typeId() != QMetaType::QString)
        throw wrongForm(key);
    return value.toString();
}

std::optional<QStringList> PreferencesStore::getTextList(const PreferenceKey& key) const
{
    checkKind(key, PreferenceKind::TextList);
    if (!contains(key))
        return std::nullopt;
    const QVariant value = raw(key);
    if (!value.isValid())
        return QStringList{};
    if (value.typeId() == QMetaType::QString)
        return QStringList{value.toString()};
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    throw wrongForm(key);
}

std::optional<bool> PreferencesStore::getBoolean(const PreferenceKey& key) const
{
    checkKind(key, PreferenceKind::Boolean);
    if (!contains(key))
        return std::nullopt;
    const QVariant value = raw(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    throw wrongForm(key);
}

std::optional<qint64> PreferencesStore::getInteger(const PreferenceKey& key) const
{
    checkKind(key, PreferenceKind::Integer);
    if (!contains(key))
        return std::nullopt;
    const QVariant value = raw(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::QString:
        if (const auto number = parseInteger(value.toString()))
            return *number;
        break;
    default:
        break;
    }
    throw wrongForm(key);
}

void PreferencesStore::setText(const PreferenceKey& key, const QString& value)
{
    checkKind(key, PreferenceKind::Text);
    // A null QString would be written as an invalid value; "" must stay "".
    const QString text = value.isNull() ? QStringLiteral("") : value;
    setRaw(key, text);
}

void PreferencesStore::setTextList(const PreferenceKey& key, const QStringList& value)
{
    checkKind(key, PreferenceKind::TextList);
    setRaw(key, value);
}

void PreferencesStore::setBoolean(const PreferenceKey& key, bool value)
{
    checkKind(key, PreferenceKind::Boolean);
    setRaw(key, value);
}

void PreferencesStore::setInteger(const PreferenceKey& key, qint64 value)
{
    checkKind(key, PreferenceKind::Integer);
    setRaw(key, value);
}

void PreferencesStore::setRaw(const PreferenceKey& key, const QVariant& value)
{
    const QString name = keyName(key);
    if (_recording) {
        _recording->emplace_back(name, value);
        return;
    }
    Entries entries = _entries;
    entries.insert(name, value);
    write(std::move(entries));
}

void PreferencesStore::remove(const PreferenceKey& key)
{
    const QString name = keyName(key);
    if (_recording) {
        _recording->emplace_back(name, std::nullopt);
        return;
    }
    if (!_entries.contains(name))
        return;
    Entries entries = _entries;
    entries.remove(name);
    write(std::move(entries));
}

void PreferencesStore::clear()
{
    if (_recording)
        throw Error(QStringLiteral("偏好设置记录中不能清空"));
    write({});
}

PreferencesStore::Snapshot PreferencesStore::snapshot() const
{
    Snapshot entries;
    entries.reserve(size_t(_entries.size()));
    for (auto it = _entries.cbegin(); it != _entries.cend(); ++it)
        entries.emplace_back(it.key(), it.value());
    return entries;
}

void PreferencesStore::restore(const Snapshot& entries)
{
    apply(Changes(entries.begin(), entries.end()), true);
}

PreferencesStore::Changes PreferencesStore::record(const std::function<void(PreferencesStore&)>& writes)
{
    Changes changes;
    _recording = &changes;
    try {
        writes(*this);
    } catch (...) {
        _recording = nullptr;
        throw;
    }
    _recording = nullptr;
    return changes;
}

PreferencesStore::Entries PreferencesStore::changed(const Changes& changes, bool replaceAll) const
{
    Entries entries = replaceAll ? Entries() : _entries;
    for (const auto& [name, value] : changes) {
        if (value)
            entries.insert(name, *value);
        else
            entries.remove(name);
    }
    return entries;
}

void PreferencesStore::apply(const Changes& changes, bool replaceAll)
{
    write(changed(changes, replaceAll));
}

std::unique_ptr<StagedFile> PreferencesStore::stageFile(const Entries& entries) const
{
    try {
        // QSettings made the folder on its first write; so does the store.
        QDir().mkpath(QFileInfo(_filePath).absolutePath());
        // A later time than the old file's: QSettings tells a changed file by its size and
        // time in milliseconds, and two writes of one size may fall in one millisecond.
        return std::make_unique<StagedFile>(_filePath, iniText(entries), _writer, true);
    } catch (const IoError& error) {
        throw PreferencesError(QStringLiteral("偏好设置未能保存，") + error.message());
    }
}

void PreferencesStore::write(Entries entries)
{
    Staged staged;
    staged._generation = _generation;
    staged._entries = std::move(entries);
    staged._file = stageFile(staged._entries);
    commit(std::move(staged));
}

PreferencesStore::Staged PreferencesStore::stage(const Changes& changes, bool replaceAll)
{
    Staged staged;
    staged._changes = changes;
    staged._replaceAll = replaceAll;
    staged._generation = _generation;
    staged._entries = changed(changes, replaceAll);
    staged._file = stageFile(staged._entries);
    return staged;
}

void PreferencesStore::commit(Staged staged)
{
    if (staged._generation != _generation) {
        apply(staged._changes, staged._replaceAll);
        return;
    }
    try {
        staged._file->commit();
    } catch (const IoError& error) {
        throw PreferencesError(QStringLiteral("偏好设置未能保存，") + error.message());
    }
    take(std::move(staged._entries));
    _stamp = fileStamp(_filePath);
}

} // namespace corvane
