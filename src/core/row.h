#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// Typed reads of one value; `column` names it in the error. Absent (a null QVariant) gives
// none; a present value of another kind raises TypeError.
std::optional<QString> optionalTextValue(const QVariant& value, QAnyStringView column);
std::optional<qint64> optionalIntegerValue(const QVariant& value, QAnyStringView column);
std::optional<double> optionalRealValue(const QVariant& value, QAnyStringView column); // integer or real

// One database row in column order. Values are QString (text), qint64 (integer),
// double (real) or a null QVariant, as the SQLite driver gives and takes them.
class Row {
public:
    using Entry = std::pair<QString, QVariant>;

    void set(const QString& column, const QVariant& value); // replaces in place, else appends
    void remove(const QString& column);
    bool contains(const QString& column) const;
    // Absent or null.
    bool isMissing(const QString& column) const;
    QVariant value(const QString& column) const; // null QVariant when absent

    // Typed reads; a present value of another kind raises TypeError naming the column.
    QString textOr(const QString& column, const QString& fallback) const;
    std::optional<QString> optionalText(const QString& column) const;
    qint64 integerOr(const QString& column, qint64 fallback) const;
    double realOr(const QString& column, double fallback) const; // integer or real

    QStringList columns() const;
    qsizetype size() const { return qsizetype(_entries.size()); }
    const std::vector<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    friend bool operator==(const Row&, const Row&) = default;

private:
    std::vector<Entry> _entries;
};

} // namespace corvane
