// One clerk of the concurrent-registration test: registers the workload's slots on the test
// server's database through the registration's save, one after another, and prints each
// outcome as a line "clerk\t<slot>\t<outcome>\t<message>" (line breaks of the message as "\n").
// Usage: registration_clerk CLERK; the database is the one CORVANE_TEST_PG_* names. It
// prints "clerk\tready" once the database is open and waits for a line on its input before the
// first registration, so that every clerk starts at once.

#include "clerk_workload.h"
#include "core/errors.h"
#include "core/server_fixture.h"
#include "core/wait.h"
#include "services/database_service.h"
#include "services/registration_save.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace registration;

namespace {

QString outcomeName(SaveOutcome::Kind kind)
{
    switch (kind) {
    case SaveOutcome::Saved:
        return QStringLiteral("saved");
    case SaveOutcome::Refused:
        return QStringLiteral("refused");
    case SaveOutcome::Unchanged:
        return QStringLiteral("unchanged");
    case SaveOutcome::BeyondBalance:
        return QStringLiteral("beyond-balance");
    case SaveOutcome::EditedRecordGone:
        return QStringLiteral("gone");
    }
    return QString();
}

// The program's own console lines go to the standard output too: the test reads only the
// lines marked as the clerk's.
void printLine(const QString& line)
{
    std::fputs(QByteArray(clerks::kLineMark).append(line.toUtf8()).append('\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<corvane::ServerSettings> server = corvane::test::testServerSettings();
    if (argc != 2 || !server) {
        std::fputs("usage: registration_clerk CLERK (with CORVANE_TEST_PG_* set)\n", stderr);
        return 2;
    }
    const int clerk = std::atoi(argv[1]);
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    environment.server = server;
    DatabaseService database(environment);
    try {
        corvane::test::waitFor(database.database());
    } catch (const std::exception& error) {
        std::fputs(corvane::errorText(error).toUtf8().append('\n').constData(), stderr);
        return 1;
    }
    printLine(QStringLiteral("ready"));
    std::string go;
    std::getline(std::cin, go);

    const QDate today = QDate::currentDate();
    int failures = 0;
    for (int slot = 0; slot < clerks::kSlots; ++slot) {
        const clerks::Attempt attempt = clerks::attempt(clerk, slot, today.year());
        RegistrationSave save;
        save.employee = attempt.employee;
        save.draft = attempt.draft;
        save.editor = QStringLiteral("clerk%1").arg(clerk);
        save.today = today;
        save.now = corvane::Moment(QDateTime::currentDateTime());
        save.earnedCompensatory = clerks::kEarnedDays;
        try {
            const SaveOutcome outcome = corvane::test::waitFor(saveRegistration(database, save));
            QString message = outcome.message;
            printLine(QString::number(slot) + u'\t' + outcomeName(outcome.kind) + u'\t' +
                      message.replace(u'\n', QStringLiteral("\\n")));
        } catch (const std::exception& error) {
            ++failures;
            printLine(QString::number(slot) + QStringLiteral("\terror\t") + corvane::errorText(error));
        }
    }
    return failures == 0 ? 0 : 1;
}
