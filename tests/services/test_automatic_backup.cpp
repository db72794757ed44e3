// The automatic backup on a disk that takes its bytes in pieces or not at all: every byte
// written, or the system's reason and no file left behind.

#include "core/errors.h"
#include "core/file_io.h"
#include "core/fixture.h"
#include "services/automatic_backup.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <memory>

using corvane::test::Fixture;

namespace {

// The disk's answers, one a write: bytes taken (at most what was asked), or -1 with the
// error number; after the last, every write is taken whole.
struct Answer {
    qint64 taken;
    int error;
};
using Answers = QList<Answer>;

} // namespace

Q_DECLARE_METATYPE(Answers)

class TestAutomaticBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> _fixture;

private slots:
    void init() { _fixture = std::make_unique<Fixture>(); }
    void cleanup() { _fixture.reset(); }

    void writesEveryByteOrSaysWhy_data()
    {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<int>("reason"); // the error number refused with; 0: written whole
        QTest::addRow("no room at once") << Answers{{-1, ENOSPC}} << ENOSPC;
        // Qt's own write forgets the reason once part of the bytes went in.
        QTest::addRow("part taken, then no room") << Answers{{1000, 0}, {-1, ENOSPC}} << ENOSPC;
        QTest::addRow("pieces, then too large") << Answers{{1, 0}, {7, 0}, {-1, EFBIG}} << EFBIG;
        QTest::addRow("taken in pieces") << Answers{{1, 0}, {4095, 0}, {3, 0}} << 0;
        QTest::addRow("interrupted, then taken") << Answers{{-1, EINTR}, {-1, EINTR}} << 0;
    }
    void writesEveryByteOrSaysWhy()
    {
        QFETCH(Answers, answers);
        QFETCH(int, reason);
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += "{\"年假\":" + QByteArray::number(i) + "},";
        qsizetype next = 0;
        const auto disk = [&answers, &next](int descriptor, const char* data, qint64 size) -> qint64 {
            if (next == answers.size())
                return corvane::systemWrite(descriptor, data, size);
            const Answer answer = answers[next++];
            if (answer.taken < 0) {
                errno = answer.error;
                return -1;
            }
            return corvane::systemWrite(descriptor, data, qMin(size, answer.taken));
        };
        const QDateTime now(QDate(2025, 3, 4), QTime(9, 0));
        const QString expected =
            QDir(automatic_backup::folder()).filePath(QStringLiteral("全部数据_20250304_090000.json"));
        QString refusal;
        try {
            QCOMPARE(automatic_backup::write(QStringLiteral("全部数据_"), QStringLiteral(".json"), bytes, now,
                                             disk),
                     expected);
        } catch (const corvane::IoError& error) {
            refusal = error.message();
        }
        if (reason == 0) {
            QCOMPARE(refusal, QString());
            QCOMPARE(corvane::readWholeFile(expected), bytes);
            return;
        }
        QCOMPARE(refusal, QStringLiteral("无法写入 ") + QDir::toNativeSeparators(expected) +
                              QStringLiteral(": ") + qt_error_string(reason));
        QVERIFY(QDir(automatic_backup::folder()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAutomaticBackup)
#include "test_automatic_backup.moc"
