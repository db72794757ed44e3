/*
 * Checks how a user account is written to JSON and read back, which defaults fill missing keys,
 * and which input is refused. It also covers changed copies, the text form, and equality and
 * hashing by id. The tests start from a fully filled sample or from a small JSON object, and whole
 * accounts are compared through their JSON text because equality sees the id alone. A fixed clock
 * stands in for a missing creation time, and the time zone is set before the first test runs.
 */
#include "core/errors.h"
#include "core/record_fixtures.h"
#include "models/user_account.h"

#include <QSet>
#include <QTest>

#include <ctime>
#include <optional>

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::allFields;
using corvane::test::localMoment;

Q_DECLARE_METATYPE(corvane::Json)

namespace {

const Moment kNow = localMoment(2025, 3, 10, 12, 30);

// All optional fields are set, so tests that need them empty reset them. Account type 2 is neither
// default used by the reader (0 or 1), so a round trip that lost the stored type would show.
UserAccount sampleAccount()
{
    UserAccount a;
    a.id = u"u1"_s;
    a.username = u"zhang"_s;
    a.passwordHash = u"ab12"_s;
    a.salt = u"c2FsdA=="_s;
    a.isAdmin = false;
    a.accountType = 2;
    a.createTime = localMoment(2024, 3, 5, 14, 3, 22, 510);
    // Only microseconds are set here, so the fraction must come out as .000017, beside .510 for
    // the creation time.
    a.lastLoginTime = localMoment(2025, 1, 2, 8, 0, 0, 0, 17);
    a.securityQuestion = u"出生地？"_s;
    a.securityAnswerHash = u"ff00"_s;
    a.securitySalt = u"c2FsdDI="_s;
    a.firstLogin = false;
    return a;
}

} // namespace

class TestUserAccount : public QObject {
    Q_OBJECT

    // Reads a missing creation time as kNow.
    const Clock _clock{[] { return kNow; }};

private slots:
    void initTestCase()
    {
        // Zone designators are converted to local time: one fixed zone for every run.
        qputenv("TZ", "UTC");
        // Changing the variable is not enough if the C library has already read the zone; tzset
        // makes it read TZ again.
        tzset();
    }

    void toJsonWritesAllTwelveKeys()
    {
        QCOMPARE(allFields(sampleAccount()),
                 u"{\"id\":\"u1\",\"username\":\"zhang\",\"passwordHash\":\"ab12\",\"salt\":\"c2FsdA==\","
                 "\"isAdmin\":false,\"accountType\":2,\"createTime\":\"2024-03-05T14:03:22.510\","
                 "\"lastLoginTime\":\"2025-01-02T08:00:00.000017\",\"securityQuestion\":\"出生地？\","
                 "\"securityAnswerHash\":\"ff00\",\"securitySalt\":\"c2FsdDI=\",\"firstLogin\":false}"_s);
    }

    // Unset fields are written as null and not left out, so all twelve keys are present in either
    // case. Leave records differ: they omit such keys.
    void toJsonWritesNullForUnsetOptionals()
    {
        UserAccount a = sampleAccount();
        a.lastLoginTime.reset();
        a.securityQuestion.reset();
        a.securityAnswerHash.reset();
        a.securitySalt.reset();
        a.isAdmin = true;
        a.accountType = 0;
        a.firstLogin = true;
        QCOMPARE(allFields(a),
                 u"{\"id\":\"u1\",\"username\":\"zhang\",\"passwordHash\":\"ab12\",\"salt\":\"c2FsdA==\","
                 "\"isAdmin\":true,\"accountType\":0,\"createTime\":\"2024-03-05T14:03:22.510\","
                 "\"lastLoginTime\":null,\"securityQuestion\":null,\"securityAnswerHash\":null,"
                 "\"securitySalt\":null,\"firstLogin\":true}"_s);
        // Reading the nulls back must give unset fields again, not empty texts.
        QCOMPARE(allFields(UserAccount::fromJson(a.toJson(), _clock)), allFields(a));
    }

    void jsonReadsBack()
    {
        const UserAccount a = sampleAccount();
        QCOMPARE(allFields(UserAccount::fromJson(a.toJson(), _clock)), allFields(a));
    }

    // The default account type depends on the admin flag: without a stored type, or with a null
    // one, an administrator gets 0 and anyone else 1. A missing first-login flag counts as true.
    void fromJsonDefaults_data()
    {
        QTest::addColumn<Json>("object");
        QTest::addColumn<int>("accountType");
        QTest::addColumn<bool>("firstLogin");
        QTest::addRow("empty object: ordinary account") << Json::object() << 1 << true;
        QTest::addRow("administrator without type") << Json{{"isAdmin", true}} << 0 << true;
        QTest::addRow("null type, administrator")
            << Json{{"isAdmin", true}, {"accountType", nullptr}} << 0 << true;
        // The flag only fills a gap: a stored 2 stays 2 even for an administrator.
        QTest::addRow("stored type wins over the flag")
            << Json{{"isAdmin", true}, {"accountType", 2}} << 2 << true;
        QTest::addRow("first login cleared") << Json{{"isAdmin", false}, {"firstLogin", false}} << 1 << false;
    }
    void fromJsonDefaults()
    {
        QFETCH(Json, object);
        QFETCH(int, accountType);
        QFETCH(bool, firstLogin);
        const UserAccount a = UserAccount::fromJson(object, _clock);
        QCOMPARE(a.accountType, accountType);
        QCOMPARE(a.firstLogin, firstLogin);
    }

    // Only the creation time falls back to the clock. The last sign-in and the security fields
    // stay unset.
    void fromJsonMissingKeys()
    {
        const UserAccount a = UserAccount::fromJson(Json::object(), _clock);
        QCOMPARE(a.id, u""_s);
        QCOMPARE(a.username, u""_s);
        QCOMPARE(a.passwordHash, u""_s);
        QCOMPARE(a.salt, u""_s);
        QCOMPARE(a.isAdmin, false);
        QCOMPARE(a.createTime, kNow);
        QVERIFY(!a.lastLoginTime);
        QVERIFY(!a.securityQuestion);
        QVERIFY(!a.securityAnswerHash);
        QVERIFY(!a.securitySalt);
    }

    // typeError is true for a value of the wrong type and false for text that is no valid moment.
    // February 2024 has 29 days, so the 30th is refused. In the last row, midnight at offset
    // +00:01 is 23:59 of the previous day in UTC, which falls before year 1.
    void fromJsonRejectsMalformed_data()
    {
        QTest::addColumn<Json>("object");
        QTest::addColumn<bool>("typeError");
        QTest::addRow("numeric id") << Json{{"id", 1}} << true;
        QTest::addRow("text admin flag") << Json{{"isAdmin", "true"}} << true;
        QTest::addRow("text account type") << Json{{"accountType", "1"}} << true;
        QTest::addRow("numeric security question") << Json{{"securityQuestion", 3}} << true;
        QTest::addRow("text first-login flag") << Json{{"firstLogin", "false"}} << true;
        QTest::addRow("bad creation time") << Json{{"createTime", "2024-02-30T00:00:00.000"}} << false;
        QTest::addRow("bad last sign-in") << Json{{"lastLoginTime", "soon"}} << false;
        // Local time (UTC here) of that instant lies in the year 0.
        QTest::addRow("creation time before year 1 after its zone")
            << Json{{"createTime", "0001-01-01T00:00+00:01"}} << false;
    }
    void fromJsonRejectsMalformed()
    {
        QFETCH(Json, object);
        QFETCH(bool, typeError);
        test::verifyRefused(typeError, [&] { UserAccount::fromJson(object, _clock); });
    }

    // A given false must count as a value and not as nothing given.
    void copyWithOnlyFirstLogin()
    {
        const UserAccount a = sampleAccount();
        const UserAccount b = a.copyWith({.firstLogin = false});
        UserAccount expected = a;
        expected.firstLogin = false;
        QCOMPARE(allFields(b), allFields(expected));

        // The sample's flag is already false, so this account starts from true to show that the
        // change takes effect.
        UserAccount fresh = sampleAccount();
        fresh.firstLogin = true;
        QCOMPARE(fresh.copyWith({.firstLogin = false}).firstLogin, false);
    }

    void copyWithNothingGivenCopies()
    {
        const UserAccount a = sampleAccount();
        QCOMPARE(allFields(a.copyWith({})), allFields(a));
    }

    void copyWithReplacesButNeverClears()
    {
        UserAccount a = sampleAccount();
        // Starts without a question, so the copy shows that an unset field can be filled as well
        // as a set one replaced.
        a.securityQuestion.reset();
        const Moment login = localMoment(2025, 3, 1, 9);
        const UserAccount b = a.copyWith({.passwordHash = u"new"_s,
                                          .salt = u"s2"_s,
                                          .lastLoginTime = login,
                                          .securityQuestion = u"小学？"_s,
                                          .securityAnswerHash = u"aa"_s,
                                          .securitySalt = u"s3"_s});
        QCOMPARE(b.passwordHash, u"new"_s);
        QCOMPARE(b.salt, u"s2"_s);
        QCOMPARE(b.lastLoginTime, login);
        QCOMPARE(b.securityQuestion, u"小学？"_s);
        QCOMPARE(b.securityAnswerHash, u"aa"_s);
        QCOMPARE(b.securitySalt, u"s3"_s);
        // Fields not named in the call must come over from the original unchanged.
        QCOMPARE(b.id, a.id);
        QCOMPARE(b.username, a.username);
        QCOMPARE(b.accountType, a.accountType);
        QCOMPARE(b.createTime, a.createTime);
        QCOMPARE(b.firstLogin, a.firstLogin);
        // An absent value keeps the field: nothing is cleared.
        QCOMPARE(b.copyWith({}).securityQuestion, u"小学？"_s);
    }

    // The exact comparison also fixes what is left out: hashes and salts do not appear in the
    // text, so printing an account does not expose them.
    void toStringShowsAdminFlag()
    {
        UserAccount a = sampleAccount();
        QCOMPARE(a.toString(), u"UserAccount{id: u1, username: zhang, isAdmin: false}"_s);
        a.isAdmin = true;
        QCOMPARE(a.toString(), u"UserAccount{id: u1, username: zhang, isAdmin: true}"_s);
    }

    // a and b share an id but not a username; c has another id. Equal accounts must hash alike, or
    // a set could keep both, so the set of three holds two entries.
    void equalityAndHashById()
    {
        const UserAccount a = sampleAccount();
        UserAccount b = sampleAccount();
        b.username = u"other"_s;
        UserAccount c = sampleAccount();
        c.id = u"u2"_s;
        QCOMPARE(a == b, true);
        QCOMPARE(a == c, false);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(QSet<UserAccount>({a, b, c}).size(), 2);
    }
};

// Needs no display, since only a core application is created. The moc include below supplies the
// meta object code for the class defined above.
QTEST_GUILESS_MAIN(TestUserAccount)
#include "test_user_account.moc"
