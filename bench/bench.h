#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class AuthService;
class DatabaseService;
class StorageService;
struct TabServices;

// The benchmark program's one database service (main's, as the program's is), the storage
// service over it, and the account service over that.
DatabaseService& benchDatabase();
StorageService& benchStorage();
AuthService& benchAccounts();
// The services a tab gets in the program, over these stores, with nobody signed in.
TabServices benchTabServices();

namespace corvane::bench {

// One benchmark section. Sections register themselves from their own files with
// CORVANE_BENCH; `corvane_bench NAME...` runs the named ones, no name runs all.
using Section = std::function<int(const QStringList& args)>;
bool registerSection(const QString& name, const QString& summary, Section section);

// Prints one result line: "<name>: <value> <unit>" and, with a target, "(target ...)".
void report(const QString& name, double value, const QString& unit, const QString& target = {});

// The machine is shared: the figures go with the load they were taken under. Reports the
// load average of the last minute.
void reportLoad();

// The middle value of the runs (the upper middle of an even count).
double median(std::vector<double> values);

} // namespace corvane::bench

#define CORVANE_BENCH_CONCAT2(a, b) a##b
#define CORVANE_BENCH_CONCAT(a, b) CORVANE_BENCH_CONCAT2(a, b)
#define CORVANE_BENCH(name, summary, fn)                                                                     \
    static const bool CORVANE_BENCH_CONCAT(corvaneBenchRegistered, __LINE__) =                               \
        ::corvane::bench::registerSection(QStringLiteral(name), QStringLiteral(summary), fn)
