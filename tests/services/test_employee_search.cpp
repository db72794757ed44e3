/*
 * Checks the rules for finding an employee by typed text: suggestions, the exact id lookup, the
 * name lookup and the detail line of a choice. The tests draw on one small staff list, built anew
 * by each call, so a row can change its copy without touching the others. Results are mostly
 * reduced to their ids, which makes a comparison cover which employees were found and in what
 * order. The two lookups are driven by data rows, where an empty expectation stands for no
 * employee.
 */
#include "services/employee_search.h"

#include <QTest>

using namespace employee_search;

Q_DECLARE_METATYPE(Employee)

namespace {

// The records are chosen for their edge cases: two share a full name, a third name begins with
// that same name, one id holds "E0" only after its first letter, one record has no id and one has
// no name. Changing a record shifts the expected results of several tests.
QList<Employee> staff()
{
    auto employee = [](const char16_t* id, const char16_t* name) {
        Employee e;
        e.id = QString::fromUtf16(id);
        e.name = QString::fromUtf16(name);
        e.department = QStringLiteral("财务部");
        return e;
    };
    return {employee(u"E01", u"张伟"),  employee(u"E02", u"张伟"), employee(u"XE05", u"张伟明"),
            employee(u"E03", u"Li Na"), employee(u"", u"无号"),    employee(u"E04", u"")};
}

QStringList ids(const QList<Employee>& employees)
{
    QStringList out;
    for (const Employee& e : employees)
        out.append(e.id);
    return out;
}

} // namespace

class TestEmployeeSearch : public QObject {
    Q_OBJECT

private slots:
    void suggestions()
    {
        // Matching ignores case and looks anywhere in the id: "e0" also finds XE05. The results
        // keep the order of the list, with XE05 between E02 and E03.
        QCOMPARE(ids(idSuggestions(staff(), QStringLiteral("e0"))),
                 (QStringList{QStringLiteral("E01"), QStringLiteral("E02"), QStringLiteral("XE05"),
                              QStringLiteral("E03"), QStringLiteral("E04")}));
        // Every string contains the empty string, so empty text needs its own rule to suggest
        // nobody.
        QVERIFY(idSuggestions(staff(), QString()).isEmpty());
        QCOMPARE(ids(nameSuggestions(staff(), QStringLiteral("li"))), QStringList{QStringLiteral("E03")});
    }

    void findById_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // empty: nobody

        QTest::addRow("other case") << QStringLiteral("e01") << QStringLiteral("E01");
        QTest::addRow("a part of an id") << QStringLiteral("E0") << QString();
        QTest::addRow("blanks are kept") << QStringLiteral(" E01") << QString();
        // Clearing the field fills in nobody, also not the employee without an id.
        QTest::addRow("empty text") << QString() << QString();
    }

    void findById()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        const std::optional<Employee> employee = findEmployeeById(staff(), typed);
        QCOMPARE(employee ? employee->id : QString(), found);
        // The comparison above can't tell a found employee with an empty id from no employee,
        // since both give an empty string. This one can.
        QCOMPARE(employee.has_value(), !found.isEmpty());
    }

    void lookupByName_data()
    {
        QTest::addColumn<QList<Employee>>("employees");
        QTest::addColumn<QString>("typed");
        // The kind travels as an int, which a failed comparison prints as a plain number.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("found");

        const QList<Employee> all = staff();
        QTest::addRow("namesakes") << all << QStringLiteral("张伟") << int(NameLookup::Several)
                                   << QStringList{QStringLiteral("E01"), QStringLiteral("E02")};
        QTest::addRow("one full name")
            << all << QStringLiteral("张伟明") << int(NameLookup::One) << QStringList{QStringLiteral("XE05")};
        QTest::addRow("one name holds the text")
            << all << QStringLiteral("伟明") << int(NameLookup::One) << QStringList{QStringLiteral("XE05")};
        QTest::addRow("other case") << all << QStringLiteral("li na") << int(NameLookup::One)
                                    << QStringList{QStringLiteral("E03")};
        // Three names hold this single sign and none equals it, so the answer is TooMany with an
        // empty list, not a choice of three.
        QTest::addRow("one sign in several names")
            << all << QStringLiteral("张") << int(NameLookup::TooMany) << QStringList();
        QTest::addRow("nobody") << all << QStringLiteral("李") << int(NameLookup::Nobody) << QStringList();
        QTest::addRow("empty text") << all << QString() << int(NameLookup::Nobody) << QStringList();

        // Two signs held by three names, none equal to them: the chooser over all three.
        QList<Employee> others = all;
        // Renaming both namesakes leaves 张伟 equal to no name but still held by three: 张伟甲, 张伟乙 and
        // 张伟明.
        others[0].name = QStringLiteral("张伟甲");
        others[1].name = QStringLiteral("张伟乙");
        QTest::addRow("two signs in several names")
            << others << QStringLiteral("张伟") << int(NameLookup::Several)
            << QStringList{QStringLiteral("E01"), QStringLiteral("E02"), QStringLiteral("XE05")};
        // An equal name wins over the names that only hold the text.
        QList<Employee> longer = all;
        longer[1].name = QStringLiteral("张伟乙");
        QTest::addRow("one namesake beside longer names")
            << longer << QStringLiteral("张伟") << int(NameLookup::One) << QStringList{QStringLiteral("E01")};
    }

    void lookupByName()
    {
        QFETCH(QList<Employee>, employees);
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QStringList, found);
        // The namespace has to be spelled out: inside the class the plain name finds the test
        // slot, which hides the function under test.
        const NameLookup lookup = employee_search::lookupByName(employees, typed);
        QCOMPARE(int(lookup.kind), kind);
        QCOMPARE(ids(lookup.employees), found);
    }

    void choiceDetail()
    {
        QCOMPARE(employee_search::choiceDetail(staff().first()), QStringLiteral("ID: E01, 部门: 财务部"));
    }
};

QTEST_GUILESS_MAIN(TestEmployeeSearch)
#include "test_employee_search.moc"
