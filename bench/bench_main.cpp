/*
 * Collects the benchmark sections in one map ordered by name while static objects are initialized,
 * then runs the one named by the first argument or, without arguments, all of them. The database
 * lives in main and is reached through a pointer set there, so the service accessors may be called
 * only after that. The storage and account services are built over it on first use and shared from
 * then on.
 */
#include "bench.h"

#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/session.h"
#include "services/storage_service.h"
#include "widgets/tab_services.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>

#include <map>

namespace corvane::bench {
namespace {
struct Entry {
    QString summary;
    Section section;
};
std::map<QString, Entry>& sections()
{
    // Built on the first call, so registrations from other files find it ready whatever order
    // their static objects are initialized in.
    static std::map<QString, Entry> all;
    return all;
}
} // namespace

bool registerSection(const QString& name, const QString& summary, Section section)
{
    // A second section of the same name replaces the first.
    sections()[name] = Entry{summary, std::move(section)};
    return true;
}

void report(const QString& name, double value, const QString& unit, const QString& target)
{
    QTextStream out(stdout);
    out << name << QStringLiteral(": ") << QString::number(value, 'g', 6) << QLatin1Char(' ') << unit;
    if (!target.isEmpty())
        out << QStringLiteral("  (target ") << target << QLatin1Char(')');
    out << Qt::endl;
}

void reportLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly))
        report(QStringLiteral("load average (1 min)"), file.readAll().split(' ').value(0).toDouble(),
               QString());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value. Five runs give index 2, the third smallest; 1, 2, 3, 4 gives 3.
    return values[values.size() / 2];
}

} // namespace corvane::bench

namespace {

DatabaseService* theDatabase = nullptr;

} // namespace

DatabaseService& benchDatabase()
{
    return *theDatabase;
}

StorageService& benchStorage()
{
    // Never deleted: a static object would be destroyed after main's database, which it refers to.
    static StorageService* const shared = new StorageService(benchDatabase(), corvane::Clock());
    return *shared;
}

AuthService& benchAccounts()
{
    static AuthService* const shared = new AuthService(benchStorage());
    return *shared;
}

TabServices benchTabServices()
{
    return TabServices::standard(benchStorage(), benchAccounts(), std::make_shared<Session>());
}

int main(int argc, char* argv[])
{
    // On the program's own allocator and options, the heap on large pages (heap_options.cpp).
    QApplication app(argc, argv);
    // Its worker thread ends while the application object still exists.
    DatabaseService database;
    theDatabase = &database;
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    auto& all = corvane::bench::sections();
    if (args.contains(QStringLiteral("--list"))) {
        for (const auto& [name, entry] : all)
            out << name << QStringLiteral("  ") << entry.summary << Qt::endl;
        return 0;
    }
    // The first argument names a section; the rest are that section's own arguments.
    if (!args.isEmpty()) {
        auto it = all.find(args.first());
        if (it == all.end()) {
            out << QStringLiteral("unknown section: ") << args.first() << Qt::endl;
            return 2;
        }
        return it->second.section(args.mid(1));
    }
    int status = 0;
    for (const auto& [name, entry] : all) {
        out << QStringLiteral("== ") << name << QStringLiteral(": ") << entry.summary << Qt::endl;
        // A failing section does not stop the rest; statuses are combined bitwise, so 1 and 2 give
        // 3.
        status |= entry.section({});
    }
    return status;
}
