// Two processes on one data folder: while one program holds the folder, a second is refused
// with the program's message; once the first has ended, even killed, the next one starts.

#include "core/errors.h"
#include "services/data_folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The child: takes the lock, says so, and holds it until its input ends.
int holdLock(const QString& folder)
{
    const auto lock = DataFolderLock::acquire(folder);
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

} // namespace

class TestDataFolderLock : public QObject {
    Q_OBJECT

    QString refusal(const QString& folder)
    {
        try {
            DataFolderLock::acquire(folder);
        } catch (const corvane::Error& error) {
            return error.message();
        }
        return {};
    }

private slots:
    void secondProgramIsRefused_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::addRow("first program ends") << false;
        QTest::addRow("first program killed") << true;
    }
    void secondProgramIsRefused()
    {
        QFETCH(bool, killed);
        QTemporaryDir folder;
        QProcess first;
        first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), folder.path()});
        QVERIFY(first.waitForReadyRead(30000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("locked"));

        QCOMPARE(refusal(folder.path()), QStringLiteral("程序已在运行，同一数据文件夹只能由一个程序使用：") +
                                             QDir::toNativeSeparators(folder.path()));
        // A second folder is another program's.
        QTemporaryDir other;
        QCOMPARE(refusal(other.path()), QString());

        if (killed)
            first.kill();
        else
            first.closeWriteChannel();
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(refusal(folder.path()), QString());
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--hold")
        return holdLock(QString::fromLocal8Bit(argv[2]));
    TestDataFolderLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_data_folder_lock.moc"
