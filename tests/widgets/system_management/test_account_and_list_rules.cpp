// The accounts sub-tab's sort keys, badge and checks, and the reference lists' display
// defaults.

#include "core/storage_fixture.h"
#include "widgets/system_management/account_rules.h"
#include "widgets/system_management/option_list_rules.h"

#include <QtTest>

using corvane::Moment;
using corvane::test::L;
using corvane::test::texts;
using namespace system_management;

namespace {

// The name serves as the id as well, and the type follows the admin flag: 0 for administrators, 1
// for the rest. Without a lastLogin the field keeps its default, which is how the tests express an
// account that never signed in.
UserAccount account(const char* name, bool admin, QDateTime created, std::optional<QDateTime> lastLogin = {})
{
    UserAccount a;
    a.id = QString::fromUtf8(name);
    a.username = QString::fromUtf8(name);
    a.isAdmin = admin;
    a.accountType = admin ? 0 : 1;
    a.createTime = Moment(created);
    if (lastLogin)
        a.lastLoginTime = Moment(*lastLogin);
    return a;
}

// Reduces the accounts to their names, so an expected order can be written as a plain list of
// strings.
QStringList namesOf(const QList<UserAccount>& accounts)
{
    QStringList names;
    for (const UserAccount& a : accounts)
        names.append(a.username);
    return names;
}

} // namespace

class TestAccountAndListRules : public QObject {
    Q_OBJECT

private slots:
    void accountSortKeys_data();
    void accountSortKeys();
    void accountShownTexts();
    void accountChecks();
    void displayDefaultsAndWorkDays();
};

void TestAccountAndListRules::accountSortKeys_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
    // Code units put B (0x42) before a (0x61) and 张 (U+5F20) last, so upper case sorts ahead of
    // lower case whatever the locale.
    QTest::addRow("user name by code units")
        << int(UsernameColumn) << true << texts({"Bob", "admin", "cx", "张"});
    QTest::addRow("user name descending")
        << int(UsernameColumn) << false << texts({"张", "cx", "admin", "Bob"});
    // Ordinary and query accounts are level; the stable sort keeps their order.
    QTest::addRow("type puts non-administrators first")
        << int(AccountTypeColumn) << true << texts({"cx", "张", "admin", "Bob"});
    // Bob was created a day before the others, on 2024-02-29; the rest follow by hour: cx at 8,
    // admin at 9, 张 at 10.
    QTest::addRow("creation time") << int(CreateTimeColumn) << true << texts({"Bob", "cx", "admin", "张"});
    // cx never signed in and sorts as 1970-01-01 00:00, before Bob's 1970-01-01 08:00.
    QTest::addRow("never signed in as 1970")
        << int(LastLoginColumn) << true << texts({"cx", "Bob", "张", "admin"});
    // 7 stands for an index without a sort key of its own; the order falls back to ascending user
    // names.
    QTest::addRow("another index by user name") << 7 << true << texts({"Bob", "admin", "cx", "张"});
}

void TestAccountAndListRules::accountSortKeys()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    const QDate day(2024, 3, 1);
    // The starting order matters for ties: in the type row cx stays before 张 and admin before Bob
    // only because they are listed that way here.
    QList<UserAccount> accounts{
        account("admin", true, QDateTime(day, QTime(9, 0)), QDateTime(QDate(2024, 5, 1), QTime(8, 0))),
        account("cx", false, QDateTime(day, QTime(8, 0))),
        account("张", false, QDateTime(day, QTime(10, 0)), QDateTime(QDate(2024, 4, 1), QTime(8, 0))),
        account("Bob", true, QDateTime(day.addDays(-1), QTime(8, 0)),
                QDateTime(QDate(1970, 1, 1), QTime(8, 0))),
    };
    sortAccounts(accounts, column, ascending);
    QCOMPARE(namesOf(accounts), order);
}

void TestAccountAndListRules::accountShownTexts()
{
    QCOMPARE(accountTypeText(0), L("管理员"));
    QCOMPARE(accountTypeText(2), L("查询账户"));
    // Type 5 has no text of its own and must still give a label and a colour.
    QCOMPARE(accountTypeText(5), L("未知类型"));
    QCOMPARE(accountTypeColour(5), quint32(0xFF00B42A));
    const UserAccount never = account("cx", false, QDateTime(QDate(2024, 3, 1), QTime(8, 5, 59)));
    // The 59 seconds are dropped, not rounded up, so 08:05:59 shows as 08:05.
    QCOMPARE(createTimeText(never), QStringLiteral("2024-03-01 08:05"));
    QCOMPARE(lastLoginText(never), L("从未登录"));
    // Only the exact name admin is protected. Neither Admin nor a name with a leading blank is the
    // same account, though both are administrators here.
    QVERIFY(!canDeleteAccount(account("admin", true, {}), true));
    QVERIFY(canDeleteAccount(account("Admin", true, {}), true));
    QVERIFY(canDeleteAccount(account(" admin", true, {}), true));
    // With false as the second argument even an ordinary account cannot be deleted.
    QVERIFY(!canDeleteAccount(account("cx", false, {}), false));
}

void TestAccountAndListRules::accountChecks()
{
    QCOMPARE(checkNewAccount(QStringLiteral("  "), QStringLiteral("p"), QStringLiteral("p")),
             L("请填写完整信息"));
    // Both passwords are empty and therefore equal, so this must be reported as incomplete, not as
    // a mismatch.
    QCOMPARE(checkNewAccount(QStringLiteral("u"), QString(), QString()), L("请填写完整信息"));
    // Passwords are compared without trimming: p and p with a trailing blank differ.
    QCOMPARE(checkNewAccount(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("p ")),
             L("两次输入的密码不一致"));
    QCOMPARE(checkNewAccount(QStringLiteral(" u "), QStringLiteral("p"), QStringLiteral("p")), std::nullopt);
    QCOMPARE(checkNewPassword(QString(), QString()), L("请输入新密码"));
    // Two blanks are a valid password; only an empty text is refused. The user name above is
    // judged differently, where blanks count as nothing entered.
    QCOMPARE(checkNewPassword(QStringLiteral("  "), QStringLiteral("  ")), std::nullopt);
    QCOMPARE(checkNewPassword(QStringLiteral("a"), QStringLiteral("b")), L("两次输入的密码不一致"));
    QCOMPARE(checkSecurityPair(L("问题"), QStringLiteral("  ")), L("请同时填写安全问题和答案，或都留空"));
    QCOMPARE(checkSecurityPair(QString(), L("答")), L("请同时填写安全问题和答案，或都留空"));
    // A single blank counts as empty, so this pair is left out on both sides and passes. A blank
    // answer to a real question, above, is refused.
    QCOMPARE(checkSecurityPair(QStringLiteral(" "), QString()), std::nullopt);
    QCOMPARE(checkSecurityPair(L("问题"), L("答")), std::nullopt);
}

void TestAccountAndListRules::displayDefaultsAndWorkDays()
{
    QCOMPARE(displayedOptionList(OptionListKind::PoliticalStatuses, {}),
             texts({"中共党员", "共青团员", "民主党派", "群众"}));
    QCOMPARE(displayedOptionList(OptionListKind::LeaveTypes, {}).size(), 11);
    QCOMPARE(displayedOptionList(OptionListKind::LeaveTypes, {}).at(6), L("探亲假"));
    // Departments have no built-in defaults, so an empty list stays empty.
    QCOMPARE(displayedOptionList(OptionListKind::Departments, {}), QStringList{});
    // A stored list replaces the defaults completely; the other three statuses are not added back.
    QCOMPARE(displayedOptionList(OptionListKind::PoliticalStatuses, {L("群众")}), QStringList{L("群众")});

    const QList<WorkDayPair> defaults = workDayPairs({});
    QCOMPARE(defaults.size(), 5);
    QCOMPARE(defaults.first(), (WorkDayPair{L("周一"), L("全天")}));
    // The text splits at the hyphen into day and part of day. Without a hyphen, as in 周日, the part
    // becomes 全天.
    QCOMPARE(workDayPairs({L("周六-上午"), L("周日")}),
             (QList<WorkDayPair>{{L("周六"), L("上午")}, {L("周日"), L("全天")}}));
}

QTEST_GUILESS_MAIN(TestAccountAndListRules)
#include "test_account_and_list_rules.moc"
