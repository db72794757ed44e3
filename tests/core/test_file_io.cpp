// Reading a file for an import: a file larger than the import's bound is refused by its size
// with a message that says how large it is and how large it may be.

#include "core/errors.h"
#include "core/file_io.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFileIo : public QObject {
    Q_OBJECT

private slots:
    void importBound_data();
    void importBound();
    void missingFile();
};

namespace {

// Typed qint64 so that the sums below keep the type of their columns, which the << of a test row
// insists on.
constexpr qint64 kMiB = 1024 * 1024;

} // namespace

void TestFileIo::importBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<QString>("refusal"); // empty: read whole

    // An empty file passes even a bound of 0: a file is refused when its size exceeds the bound,
    // not when it equals it.
    QTest::addRow("empty file") << qint64(0) << qint64(0) << QString();
    QTest::addRow("one byte under") << 3 * kMiB - 1 << 3 * kMiB << QString();
    QTest::addRow("at the bound") << 3 * kMiB << 3 * kMiB << QString();
    // 3145729 bytes still round to 3.0, so the two figures in the message are the same.
    QTest::addRow("one byte over") << 3 * kMiB + 1 << 3 * kMiB
                                   << QStringLiteral("文件过大（3.0 MB，最大 3.0 MB），无法导入");
    QTest::addRow("well over") << 4 * kMiB + kMiB / 2 << 3 * kMiB
                               << QStringLiteral("文件过大（4.5 MB，最大 3.0 MB），无法导入");
}

void TestFileIo::importBound()
{
    QFETCH(qint64, size);
    QFETCH(qint64, bound);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.csv"));
    const QByteArray bytes(size, 'x');
    corvane::writeWholeFile(path, bytes);
    try {
        const QByteArray read = corvane::readImportFile(path, bound);
        QVERIFY2(refusal.isEmpty(), "a file over the bound was read");
        QCOMPARE(read, bytes);
    } catch (const corvane::IoError& error) {
        // This also catches a refusal of a file within the bound: its message is then compared
        // with an empty text and fails.
        QCOMPARE(error.message(), refusal);
    }
}

void TestFileIo::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.csv"));
    QString message;
    try {
        corvane::readImportFile(path, kMiB);
    } catch (const corvane::IoError& error) {
        message = error.message();
    }
    // With no exception the message stays empty and fails here. What follows the path is left
    // open.
    QVERIFY2(message.startsWith(QStringLiteral("无法读取文件 ") + path), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "test_file_io.moc"
