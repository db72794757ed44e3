#include "core/large_pages.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr char kChild[] = "--restarted-child";

// Whether the kernel would back the heap with large pages: the line of /proc/self/smaps
// for [heap], after enough small allocations that the C library grew the heap past 2 MiB.
bool heapTakesLargePages()
{
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 65536; ++i)
        blocks.emplace_back(new char[64]);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return false;
    bool inHeap = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping's first line starts with its address range; its fields follow it.
        const bool mapping = !line.isEmpty() && QByteArrayView("0123456789abcdef").contains(line.front());
        if (mapping)
            inHeap = line.endsWith("[heap]");
        else if (inHeap && line.startsWith("THPeligible:") && line.trimmed().endsWith('1'))
            return true; // the heap can be several mappings: any of them
    }
    return false;
}

int runChild(char** argv)
{
    corvane::restartWithLargeHeapPages(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n%d\n%d\n", tunables != nullptr ? tunables : "(unset)",
                std::getenv("CORVANE_USERS_GLIBC_TUNABLES") != nullptr ? 1 : 0,
                heapTakesLargePages() ? 1 : 0);
    return 0;
}

// Large pages only where a mapping asks for them: the one policy under which the heap's
// line tells whether the setting took effect.
bool largePagesOnRequest()
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false; // the sanitizer's allocator keeps no [heap]
#endif
#endif
    QFile policy(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return policy.open(QIODevice::ReadOnly) && policy.readAll().contains("[madvise]");
}

} // namespace

class TestLargePages : public QObject {
    Q_OBJECT

private slots:
    // Off unless the installation file plainly says true.
    void requestedOnlyByTheInstallFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" for no file
        QTest::addColumn<bool>("requested");
        QTest::addRow("no file") << QByteArray("-") << false;
        QTest::addRow("asked") << QByteArray(R"({"initialPasswords": {}, "largeHeapPages": true})") << true;
        QTest::addRow("declined") << QByteArray(R"({"largeHeapPages": false})") << false;
        QTest::addRow("not mentioned") << QByteArray(R"({"initialPasswords": {"admin": "x"}})") << false;
        QTest::addRow("a text, not a flag") << QByteArray(R"({"largeHeapPages": "true"})") << false;
        QTest::addRow("a number, not a flag") << QByteArray(R"({"largeHeapPages": 1})") << false;
        QTest::addRow("not JSON") << QByteArray("largeHeapPages=true") << false;
        QTest::addRow("not an object") << QByteArray("[true]") << false;
        QTest::addRow("empty file") << QByteArray() << false;
    }
    void requestedOnlyByTheInstallFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, requested);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("corvane-install.json"));
        if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(corvane::largeHeapPagesRequested(path), requested);
    }

    // The restarted process sees the environment the user gave, and its heap takes large
    // pages unless the user chose otherwise.
    void restartKeepsTheUsersEnvironment_data()
    {
        QTest::addColumn<QString>("given"); // "(unset)" for no variable
        QTest::addColumn<bool>("largePages");
        QTest::addRow("no variable") << QStringLiteral("(unset)") << true;
        QTest::addRow("another setting kept") << QStringLiteral("glibc.malloc.check=0") << true;
        QTest::addRow("empty variable") << QString() << true;
        QTest::addRow("the user's own choice") << QStringLiteral("glibc.malloc.hugetlb=0") << false;
    }
    void restartKeepsTheUsersEnvironment()
    {
#if !defined(__linux__) || !defined(__GLIBC__)
        QSKIP("large heap pages are a glibc setting");
#endif
        QFETCH(QString, given);
        QFETCH(bool, largePages);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (given != u"(unset)")
            environment.insert(QStringLiteral("GLIBC_TUNABLES"), given);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChild)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
        QCOMPARE(lines.value(0), given.isNull() ? QString() : given);
        QCOMPARE(lines.value(1), QStringLiteral("0"));
        if (largePagesOnRequest())
            QCOMPARE(lines.value(2), largePages ? QStringLiteral("1") : QStringLiteral("0"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], kChild) == 0)
        return runChild(argv);
    QCoreApplication app(argc, argv);
    TestLargePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_large_pages.moc"
