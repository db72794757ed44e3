/*
 * Runs ServerConnection against a live PostgreSQL server and checks what comes back: bound values,
 * bulk copies in both directions, and the errors for refused statements, failed connects and lost
 * sessions. Before a test function or data row runs, a new ServerDatabase is made from the test
 * server's settings; without such settings the test is skipped. The tests open their own
 * connections from that fixture's settings and, where they need a table, create it first. The
 * error tests go on to use the same connection after a failure, because a failed statement or copy
 * must leave it usable.
 */
#include "core/server_fixture.h"
#include "services/server_connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using corvane::InstallationError;
using corvane::ServerConnection;
using corvane::ServerError;
using corvane::ServerResult;
using corvane::ServerSettings;
using corvane::test::ServerDatabase;
using namespace Qt::StringLiterals;

namespace {

// Texts that a careless quoting, escaping or decoding would change.
const QStringList kTrickyTexts = {u""_s,           u"plain"_s,           u"tab\there"_s, u"line\nend"_s,
                                  u"cr\r\nlf"_s,   u"back\\slash"_s,     u"\\N"_s,       u"it's"_s,
                                  u"\"quoted\""_s, u"中文 全角　空格"_s, u"😀 emoji"_s,   u"%_"_s,
                                  u" blanks "_s,   u"\\t literal"_s,     u"end\\"_s};

// The primary key is what the repeated-key tests run into. The label and amount columns take NULL,
// so a row may give the id alone.
const QString kTable = u"CREATE TABLE probe (id BIGINT PRIMARY KEY, label TEXT, amount DOUBLE PRECISION)"_s;

} // namespace

class TestServerConnection : public QObject {
    Q_OBJECT

    std::optional<ServerSettings> _cluster;
    // The tests take their connection settings from here and not from _cluster, so that their
    // tables land in the fixture's database.
    std::unique_ptr<ServerDatabase> _database;

private slots:
    void init()
    {
        _cluster = corvane::test::testServerSettings();
        // QSKIP leaves init() at once, so _database stays empty and the test function itself is
        // not run.
        if (!_cluster)
            QSKIP(corvane::test::kNoTestServer);
        _database = std::make_unique<ServerDatabase>(*_cluster);
    }
    // The connections are locals of the test functions, so they are already closed when the
    // database fixture goes.
    void cleanup() { _database.reset(); }

    void boundValuesRoundTrip_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::addRow("text results") << false;
        QTest::addRow("binary results") << true;
    }
    // Writes rows with bound parameters, then reads them back in the result format the data row
    // picks. Both formats must give the same values through the same accessors.
    void boundValuesRoundTrip()
    {
        QFETCH(bool, binary);
        ServerConnection connection(_database->settings());
        connection.exec(kTable);
        // Five values cycle over the fifteen texts by i % 5, so text 5 gets 0.1 again. They
        // include a fraction with no exact binary form, a tiny negative number and one large
        // enough to be written with an exponent.
        const QList<double> reals = {0.1, 1.0, -2.5e-300, 1e21, 123456.789};
        for (int i = 0; i < kTrickyTexts.size(); ++i) {
            // Ids start at -1, so a negative id, zero and positive ids are all sent: text 0 is row
            // -1 and text 14 is row 13.
            connection.exec(u"INSERT INTO probe (id, label, amount) VALUES ($1, $2, $3)"_s,
                            {qint64(i) - 1, kTrickyTexts[i], reals[i % reals.size()]});
        }
        // The largest BIGINT sorts after the other ids, which makes the NULL row the last one. It
        // would also lose digits if it passed through a double on the way.
        const qint64 big = std::numeric_limits<qint64>::max();
        // An invalid QVariant is bound as NULL, which the isNull() checks on the last row confirm.
        connection.exec(u"INSERT INTO probe (id, label, amount) VALUES ($1, $2, $3)"_s,
                        {big, QVariant(), QVariant()});

        const QString select = u"SELECT id, label, amount FROM probe ORDER BY id"_s;
        const ServerResult rows = binary ? connection.execBinary(select) : connection.exec(select);
        QCOMPARE(rows.rowCount(), kTrickyTexts.size() + 1);
        for (int i = 0; i < kTrickyTexts.size(); ++i) {
            QCOMPARE(rows.integer(i, 0), qint64(i) - 1);
            // Row 0 holds the empty text, which must not come back as NULL.
            QCOMPARE(rows.isNull(i, 1), false);
            QCOMPARE(rows.text(i, 1), kTrickyTexts[i]);
            // QCOMPARE compares doubles with Qt's small relative tolerance, not bit for bit.
            QCOMPARE(rows.real(i, 2), reals[i % reals.size()]);
        }
        const int last = kTrickyTexts.size();
        QCOMPARE(rows.integer(last, 0), big);
        QVERIFY(rows.isNull(last, 1));
        QVERIFY(rows.isNull(last, 2));
        // NULL reads as an empty text. Null and empty QStrings compare equal, so isNull() is the
        // way to tell the two apart.
        QCOMPARE(rows.text(last, 1), QString());
    }

    // Sends the texts with COPY, checks them once with a plain SELECT, then reads them back with
    // COPY. The SELECT between shows that they were stored right, so that matching mistakes in
    // escaping and splitting cannot cancel out.
    void copyRoundTrip()
    {
        ServerConnection connection(_database->settings());
        connection.exec(kTable);
        int sent = 0;
        const qint64 stored = connection.copyIn(u"COPY probe (id, label, amount) FROM STDIN"_s, [&]() {
            // Two rows per chunk, and a NULL label beside the empty one.
            QByteArray chunk;
            // The counter `sent` lives outside the lambda and goes on from call to call. Rows 0 to
            // 15 leave in eight chunks; the ninth call finds sent at 16, adds nothing and returns
            // an empty chunk, which ends the copy.
            for (int n = 0; n < 2 && sent <= kTrickyTexts.size(); ++n, ++sent) {
                chunk += QByteArray::number(sent) + '\t';
                // In COPY's text format a tab ends a field, a line feed ends a row and \N is NULL.
                // The texts contain all three, so they have to go through appendCopyField(), while
                // the real NULL is written by appendCopyNull().
                if (sent == kTrickyTexts.size())
                    corvane::appendCopyNull(chunk);
                else
                    corvane::appendCopyField(chunk, kTrickyTexts[sent]);
                chunk += "\t0.5\n";
            }
            return chunk;
        });
        QCOMPARE(stored, qint64(kTrickyTexts.size() + 1));

        const ServerResult rows = connection.exec(u"SELECT label FROM probe ORDER BY id"_s);
        for (int i = 0; i < kTrickyTexts.size(); ++i)
            QCOMPARE(rows.text(i, 0), kTrickyTexts[i]);
        QVERIFY(rows.isNull(kTrickyTexts.size(), 0));

        QList<QByteArray> fields;
        QStringList labels;
        bool lastIsNull = false;
        const qint64 read = connection.copyOut(u"COPY (SELECT id, label FROM probe ORDER BY id) TO STDOUT"_s,
                                               [&](QByteArrayView line) {
                                                   corvane::splitCopyLine(line, fields);
                                                   // A failed QCOMPARE in the lambda returns from the
                                                   // lambda alone, so fields[1] is not touched on a
                                                   // short line, and the test is still marked as
                                                   // failed.
                                                   QCOMPARE(fields.size(), 2);
                                                   // A NULL field is a null QByteArray and an empty
                                                   // text an empty one that is not null. Each line
                                                   // overwrites the flag, so after the copy it tells of
                                                   // the last row, the one with the NULL label.
                                                   lastIsNull = fields[1].isNull();
                                                   if (!lastIsNull)
                                                       labels.append(QString::fromUtf8(fields[1]));
                                               });
        QCOMPARE(read, qint64(kTrickyTexts.size() + 1));
        QCOMPARE(labels, kTrickyTexts);
        QVERIFY(lastIsNull);
    }

    void refusedCopyStoresNothing()
    {
        ServerConnection connection(_database->settings());
        connection.exec(kTable);
        bool first = true;
        try {
            // The second row repeats the first's key.
            connection.copyIn(u"COPY probe (id, label) FROM STDIN"_s, [&]() {
                // The first call gives both rows in one chunk, the second an empty chunk to end
                // the data.
                if (!first)
                    return QByteArray();
                first = false;
                return QByteArray("1\ta\n1\tb\n");
            });
            QFAIL("a repeated key was stored");
        } catch (const ServerError& error) {
            QCOMPARE(error.sqlState(), u"23505"_s);
        }
        // COPY is one statement, so the first row, which was good by itself, goes with the second.
        // The count also shows that the connection has left copy mode.
        QCOMPARE(connection.exec(u"SELECT count(*) FROM probe"_s).integer(0, 0), 0);

        // A failure of the row source ends the copy the same way, and the connection goes on.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, connection.copyIn(u"COPY probe (id, label) FROM STDIN"_s, []() -> QByteArray {
                // The exception has to come out of copyIn() as a std::runtime_error, not turned
                // into an error of another kind.
                throw std::runtime_error("source failed");
            }));
        QCOMPARE(connection.exec(u"SELECT count(*) FROM probe"_s).integer(0, 0), 0);
    }

    void statementErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("words"); // the server's own text, carried in the message
        // The SQLSTATE is the same in whatever language the server writes its messages; the words
        // are looked for in its English text.
        QTest::addRow("syntax") << u"SELEC 1"_s << u"42601"_s << u"syntax error"_s;
        QTest::addRow("no such table") << u"SELECT * FROM nowhere"_s << u"42P01"_s << u"nowhere"_s;
        QTest::addRow("repeated key")
            << u"INSERT INTO probe (id) VALUES (1)"_s << u"23505"_s << u"duplicate key"_s;
        QTest::addRow("text into a number")
            << u"INSERT INTO probe (id) VALUES ('x')"_s << u"22P02"_s << u"bigint"_s;
    }
    void statementErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, state);
        QFETCH(QString, words);
        ServerConnection connection(_database->settings());
        connection.exec(kTable);
        // Gives the repeated-key row something to clash with. The same row is counted at the end,
        // where 1 means that the refused statement added nothing and the connection still works.
        connection.exec(u"INSERT INTO probe (id) VALUES (1)"_s);
        try {
            connection.exec(sql);
            QFAIL("the statement was accepted");
        } catch (const ServerError& error) {
            QCOMPARE(error.sqlState(), state);
            QVERIFY2(error.message().startsWith(u"数据库服务器执行失败："_s), qPrintable(error.message()));
            QVERIFY2(error.message().contains(words), qPrintable(error.message()));
        }
        QCOMPARE(connection.exec(u"SELECT count(*) FROM probe"_s).integer(0, 0), 1);
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("words");
        QTest::addRow("wrong password")
            << QString() << QByteArray("Wrong-Secret-9") << u"password authentication failed"_s;
        // The client library takes a host that begins with a slash as the folder of a Unix socket,
        // so this fails before a password matters.
        QTest::addRow("no server there") << u"/nonexistent-socket-folder"_s << QByteArray("Wrong-Secret-9")
                                         << u"/nonexistent-socket-folder"_s;
    }
    void connectFailures()
    {
        QFETCH(QString, host);
        QFETCH(QByteArray, password);
        QFETCH(QString, words);
        QTemporaryDir dir;
        ServerSettings settings = _database->settings();
        // An empty host in the data row keeps the fixture's own server.
        if (!host.isEmpty())
            settings.host = host;
        settings.passwordFile = dir.filePath(u"password"_s);
        QFile file(settings.passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(password);
        file.close();
        // The permissions must be narrow before the connection is made, or the file would be
        // refused and the connect failure under test would never be reached.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        try {
            ServerConnection connection(settings);
            QFAIL("connected");
        } catch (const ServerError& error) {
            QVERIFY2(error.message().startsWith(u"无法连接数据库服务器 "_s), qPrintable(error.message()));
            QVERIFY2(error.message().contains(words), qPrintable(error.message()));
            // The message may carry the server's text and the host, but not the password.
            QVERIFY(!error.message().contains(QString::fromLatin1(password)));
        }

        // A password file others may read is refused before any connect.
        QVERIFY(
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        // The added read permission is the one change since the attempt above, and the different
        // exception type sets this refusal apart from a failed connect.
        QVERIFY_THROWS_EXCEPTION(InstallationError, ServerConnection{settings});
    }

    // A connection the server ends fails the statement at hand with a clear message; the
    // next statement connects again.
    void lostConnectionReconnects()
    {
        ServerConnection connection(_database->settings());
        const qint64 pid = connection.exec(u"SELECT pg_backend_pid()"_s).integer(0, 0);
        ServerConnection other(_database->settings());
        // With a timeout in milliseconds, pg_terminate_backend() waits for the process to be gone
        // and returns true once it is. The next statement therefore surely meets an ended session.
        QVERIFY(other.exec(u"SELECT pg_terminate_backend($1, 60000)"_s, {pid}).text(0, 0) == u"t"_s);
        try {
            connection.exec(u"SELECT 1"_s);
            QFAIL("a statement ran on an ended connection");
        } catch (const ServerError& error) {
            QVERIFY2(error.message().startsWith(u"与数据库服务器的连接已断开："_s),
                     qPrintable(error.message()));
        }
        // The failed statement is not run again on a new session: the object stays disconnected
        // until the following exec() connects.
        QVERIFY(!connection.isConnected());
        QCOMPARE(connection.exec(u"SELECT 41 + 1"_s).integer(0, 0), 42);
        // A different process id proves a new session and not the old one revived.
        QVERIFY(connection.exec(u"SELECT pg_backend_pid()"_s).integer(0, 0) != pid);
    }
};

QTEST_GUILESS_MAIN(TestServerConnection)
#include "test_server_connection.moc"
