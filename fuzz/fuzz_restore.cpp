// The whole-data restore check: what it accepts of the employees and leave records, the
// table step stores, and every stored row reads back (a row that cannot be read would make
// every later read of its table fail).
//
// Input: a whole-data JSON text. The database is a real one, in a folder of its own.

#include "fuzz_support.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/wait.h"
#include "services/database_service.h"
#include "services/storage_internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace corvane;

namespace {

template <typename T> T wait(QCoro::Task<T>&& task)
{
    return corvane::test::waitFor(std::move(task), 60000);
}

// The target's one database service, over its temporary folder.
DatabaseService* database = nullptr;

QString shown(const std::exception& error)
{
    return errorText(error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::useFixedZone();
    static QCoreApplication app(*argc, *argv);
    // In memory where the system offers it: every accepted input commits a transaction.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/corvane-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/corvane-fuzz-XXXXXX"));
    const QString path = folder.path();
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    environment.workingDirectory = [path] { return path; };
    environment.documentsDirectory = [path] { return path; };
    // Kept until the process ends: destroyed at exit it would close its connection after
    // Qt SQL's own connection list is gone.
    database = new DatabaseService(environment);
    wait(database->database());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json document;
    try {
        document = parseJson(fuzz::bytes(data, size));
    } catch (const FormatError&) {
        return 0;
    }
    if (!document.is_object())
        return 0;

    std::shared_ptr<const storage::TablePlan> plan;
    try {
        plan = std::make_shared<const storage::TablePlan>(
            storage::prepareTables(document, storage::Duplicates::Overwrite, {}, corvane::Clock()));
    } catch (const Error&) {
        return 0; // refused with a message: nothing is written
    }
    if (!plan->employees && !plan->leaveRecords)
        return 0;

    const QString input = QString::fromUtf8(fuzz::bytes(data, size));
    try {
        wait(storage::replaceTables(*database, plan));
    } catch (const std::exception& error) {
        fuzz::fail("the table step refused what the check accepted", shown(error) + u'\n' + input);
    }
    try {
        const QList<Employee> employees = wait(database->getAllEmployees());
        const QList<LeaveRecord> records = wait(database->getAllLeaveRecords());
        if (plan->employees)
            FUZZ_CHECK(employees.size() == qsizetype(plan->employees->size()), input);
        if (plan->leaveRecords)
            FUZZ_CHECK(records.size() <= qsizetype(plan->leaveRecords->size()) &&
                           records.isEmpty() == plan->leaveRecords->empty(),
                       input);
    } catch (const std::exception& error) {
        fuzz::fail("a stored row does not read back", shown(error) + u'\n' + input);
    }
    return 0;
}
