// Files and folders the program keeps for itself are its user's alone; files the user names
// (exports) get the user's own mask; a replaced file keeps its mode.

#include "core/file_io.h"
#include "core/file_mode.h"
#include "core/storage_fixture.h"
#include "exchange/xlsx_workbook.h"
#include "services/automatic_backup.h"
#include "services/data_folder_lock.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using corvane::test::fileMode;
using corvane::test::startWithUserMask;
using corvane::test::StorageFixture;
using corvane::test::wait;

// Compares permission bits on disk with three rules: owner only, the user's mask, or the mode the
// file had before. Each test function and each data row runs between init() and cleanup(), so it
// gets a fixture of its own.
class TestFileModes : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;

    // Every kind of file the program keeps for itself, by what it is.
    QList<std::pair<QString, QString>> writeEveryKeptKind()
    {
        // Storage is started before the accessors below are used, and the save is waited for, so
        // the modes are read after the write has finished.
        _fixture->startStorage();
        wait(
            corvane::test::storage().saveOptionList(OptionListKind::Departments, {QStringLiteral("办公室")}));
        const QString database = wait(corvane::test::database().getDatabasePath());
        const QString backup = automatic_backup::write(QStringLiteral("清空前备份_"), QStringLiteral(".json"),
                                                       "{}", QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        const QString lockFolder = _fixture->rootPath(QStringLiteral("数据"));
        // The test makes this folder itself, so its mode says nothing about the program and it is
        // left out of the returned list. Only the lock file inside it is checked.
        QDir().mkpath(lockFolder);
        // Held in a member because the caller checks the lock file after this function has
        // returned; a local lock would already be released by then.
        _lock = DataFolderLock::acquire(lockFolder);
        return {
            {QStringLiteral("database"), database},
            {QStringLiteral("preferences"), _fixture->preferencesPath()},
            {QStringLiteral("automatic backup"), backup},
            {QStringLiteral("backup folder"), automatic_backup::folder()},
            {QStringLiteral("backup parent folder"), QFileInfo(automatic_backup::folder()).absolutePath()},
            {QStringLiteral("lock"), QDir(lockFolder).filePath(QStringLiteral("corvane.lock"))}};
    }

    // Every kind of file a user names in a save dialog, written as the exports write them.
    QList<std::pair<QString, QString>> writeEveryExportKind()
    {
        corvane::XlsxWorkbook workbook;
        workbook.addSheet(QStringLiteral("员工"));
        // Nothing here creates the two folder levels 导出 and 年度. Saving the workbook has to make
        // them, and both are checked along with the file.
        const QString workbookPath = _fixture->rootPath(QStringLiteral("导出/年度/员工.xlsx"));
        workbook.saveAs(workbookPath);
        const QString csv = _fixture->rootPath(QStringLiteral("员工.csv"));
        corvane::writeExportFile(csv, "a,b\r\n");
        const QString json = _fixture->rootPath(QStringLiteral("全部数据.json"));
        corvane::writeExportFile(json, "{}");
        return {{QStringLiteral("workbook"), workbookPath},
                {QStringLiteral("export folder"), QFileInfo(workbookPath).absolutePath()},
                {QStringLiteral("export parent folder"), _fixture->rootPath(QStringLiteral("导出"))},
                {QStringLiteral("csv export"), csv},
                {QStringLiteral("whole-data export"), json}};
    }

    // Lies inside the fixture's root folder, so it must be let go before the fixture. Being
    // declared after _fixture, it is also destroyed first.
    std::unique_ptr<DataFolderLock> _lock;

private slots:
    // The user's own mask, as the program finds it at start: group may read, others not.
    void initTestCase() { startWithUserMask(027); }
    void init() { _fixture = std::make_unique<StorageFixture>(); }
    void cleanup()
    {
        // The lock goes first, while the folder that holds its file still belongs to a living
        // fixture.
        _lock.reset();
        _fixture.reset();
    }

    void keptFilesAreTheOwnersOnly()
    {
        for (const auto& [kind, path] : writeEveryKeptKind()) {
            // A folder needs the execute bit to be entered, hence 0700 where a file gets 0600.
            const int expected = QFileInfo(path).isDir() ? 0700 : 0600;
            // The message names the kind and gives the mode in octal, such as "lock: 640". A plain
            // comparison would print decimal numbers and not say which path failed.
            QVERIFY2(fileMode(path) == expected,
                     qPrintable(kind + QStringLiteral(": ") + QString::number(fileMode(path), 8)));
        }
    }

    void exportsGetTheUsersMask()
    {
        // With mask 027 a new file gets 0666 without those bits, which is 0640, and a new folder
        // 0777 without them, which is 0750.
        QCOMPARE(corvane::userFileMode(), 0640);
        for (const auto& [kind, path] : writeEveryExportKind()) {
            const int expected = QFileInfo(path).isDir() ? 0750 : 0640;
            QVERIFY2(fileMode(path) == expected,
                     qPrintable(kind + QStringLiteral(": ") + QString::number(fileMode(path), 8)));
        }
    }

    void replacedFileKeepsItsMode_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addRow("kept file") << QStringLiteral("kept");
        QTest::addRow("csv export") << QStringLiteral("export");
        QTest::addRow("workbook") << QStringLiteral("workbook");
    }
    void replacedFileKeepsItsMode()
    {
        QFETCH(QString, writer);
        const QString path = _fixture->rootPath(QStringLiteral("shared"));
        // One call signature for all three writers, so the steps below are the same for each row.
        // A workbook takes the text as its sheet name.
        const auto save = [&path, &writer](const QByteArray& text) {
            if (writer == u"kept") {
                corvane::writeWholeFile(path, text);
            } else if (writer == u"export") {
                corvane::writeExportFile(path, text);
            } else {
                corvane::XlsxWorkbook book;
                book.addSheet(QString::fromUtf8(text));
                book.saveAs(path);
            }
        };
        save("old");
        // 0604 is neither the 0600 of a kept file nor the 0640 of an export, so a second save that
        // applied either rule for new files would show up in the comparison.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
        save("new");
        QCOMPARE(fileMode(path), 0604);
        // Proves that the second save really replaced the content, as an untouched file would keep
        // its mode too. A workbook is a packed format and can't be compared with the plain text.
        if (writer != u"workbook")
            QCOMPARE(corvane::readWholeFile(path), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(TestFileModes)
#include "test_file_modes.moc"
