// The personnel file: what a file imports as exports as a file that imports as the same
// employees (as far as the file carries them: the join date's day, an original id for a
// resigned employee only), and exporting those gives the same file again.

#include "fuzz_support.h"

#include "core/clock.h"
#include "core/errors.h"
#include "exchange/personnel_csv.h"

using namespace corvane;
using namespace system_management;

namespace {

// The cells the file carries of each employee, and the working years read.
QString shown(const QList<Employee>& employees)
{
    const CsvFileKind<Employee> kind = personnelCsvKind(QDate());
    QString text;
    for (const Employee& e : employees)
        text += kind.toRow(e).join(u'|') + u'|' + QString::number(e.workingYears) + u'\n';
    return text;
}

} // namespace

FUZZ_IN_FIXED_ZONE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<PersonnelCsvOutcome> read =
        fuzz::readOrNone([&] { return readPersonnelCsv(fuzz::bytes(data, size), corvane::Clock().today()); });
    if (!read)
        return 0;
    const PersonnelCsvOutcome& first = *read;
    if (first.refusal) {
        FUZZ_CHECK(first.employees.isEmpty(), *first.refusal);
        return 0;
    }
    const QByteArray exported = personnelCsv(first.employees);
    const PersonnelCsvOutcome second = readPersonnelCsv(exported, corvane::Clock().today());
    const QString detail = shown(first.employees) + QStringLiteral("---\n") + QString::fromUtf8(exported);
    FUZZ_CHECK(!second.refusal, detail + *second.refusal);
    FUZZ_CHECK(shown(second.employees) == shown(first.employees),
               detail + QStringLiteral("---\n") + shown(second.employees));
    FUZZ_CHECK(personnelCsv(second.employees) == exported, detail);
    return 0;
}
