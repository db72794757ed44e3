#include "services/preferences_store.h"

#include "core/text.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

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

} // namespace

PreferencesStore::PreferencesStore(QString filePath)
    : _filePath(std::move(filePath))
{
    reopen();
}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

void PreferencesStore::reopen()
{
    _settings.reset(); // its destructor flushes what it still holds
    _settings = std::make_unique<QSettings>(_filePath, QSettings::IniFormat);
}

void PreferencesStore::reread()
{
    // Nothing is pending (every write syncs at once), so this only reads the file, and only
    // when its size or time has changed.
    _settings->sync();
}

bool PreferencesStore::contains(const PreferenceKey& key) const
{
    return _settings->contains(keyName(key));
}

QVariant PreferencesStore::raw(const PreferenceKey& key) const
{
    return _settings->value(keyName(key));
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
    write({name}, [&](QSettings& s) { s.setValue(name, value); });
}

void PreferencesStore::remove(const PreferenceKey& key)
{
    const QString name = keyName(key);
    if (_recording) {
        _recording->emplace_back(name, std::nullopt);
        return;
    }
    if (_settings->contains(name))
        write({name}, [&](QSettings& s) { s.remove(name); });
}

void PreferencesStore::clear()
{
    if (_recording)
        throw Error(QStringLiteral("偏好设置记录中不能清空"));
    write(_settings->allKeys(), [](QSettings& s) { s.clear(); });
}

PreferencesStore::Snapshot PreferencesStore::snapshot() const
{
    Snapshot entries;
    const QStringList keys = _settings->allKeys();
    entries.reserve(size_t(keys.size()));
    for (const QString& name : keys)
        entries.emplace_back(name, _settings->value(name));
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

void PreferencesStore::apply(const Changes& changes, bool replaceAll)
{
    QStringList touched = replaceAll ? _settings->allKeys() : QStringList();
    for (const auto& change : changes)
        touched.append(change.first);
    write(touched, [&](QSettings& s) {
        if (replaceAll)
            s.clear();
        for (const auto& [name, value] : changes) {
            if (value)
                s.setValue(name, *value);
            else
                s.remove(name);
        }
    });
}

void PreferencesStore::write(const QStringList& touched, const std::function<void(QSettings&)>& change)
{
    // An error met while opening (the file could not be read then) would stick to every
    // later write: start from a fresh instance.
    if (_settings->status() == QSettings::AccessError)
        reopen();
    std::vector<std::optional<QVariant>> before;
    before.reserve(size_t(touched.size()));
    for (const QString& name : touched)
        before.push_back(_settings->contains(name) ? std::optional(_settings->value(name)) : std::nullopt);

    change(*_settings);
    _settings->sync();
    // A FormatError only says the file read at opening was malformed; the write replaced it.
    if (_settings->status() != QSettings::AccessError)
        return;

    // QSettings keeps a value that failed to reach the file in memory (and in its
    // process-wide cache of the file), and keeps its first error for good: put the
    // touched entries back as they were, then reopen so later writes are checked afresh.
    for (qsizetype i = 0; i < touched.size(); ++i) {
        if (before[size_t(i)])
            _settings->setValue(touched[i], *before[size_t(i)]);
        else
            _settings->remove(touched[i]);
    }
    reopen();
    throw PreferencesError(QStringLiteral("无法写入偏好设置文件: ") + _filePath);
}

} // namespace corvane
