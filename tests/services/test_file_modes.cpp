// Files and folders the program creates are its user's alone; a replaced file keeps its mode.

#include "core/file_io.h"
#include "core/storage_fixture.h"
#include "exchange/xlsx_workbook.h"
#include "services/automatic_backup.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using corvane::test::StorageFixture;
using corvane::test::wait;

namespace {

int modeOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 0777);
}

} // namespace

class TestFileModes : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;

    // Every kind of file the program writes, by what it is.
    QList<std::pair<QString, QString>> writeEveryKind()
    {
        _fixture->startStorage();
        wait(
            corvane::test::storage().saveOptionList(OptionListKind::Departments, {QStringLiteral("办公室")}));
        const QString database = wait(DatabaseService::instance().getDatabasePath());
        const QString backup = automatic_backup::write(QStringLiteral("清空前备份_"), QStringLiteral(".json"),
                                                       "{}", QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        corvane::XlsxWorkbook workbook;
        workbook.addSheet(QStringLiteral("员工"));
        const QString workbookPath = _fixture->rootPath(QStringLiteral("导出/员工.xlsx"));
        workbook.saveAs(workbookPath);
        const QString csv = _fixture->rootPath(QStringLiteral("导出/员工.csv"));
        corvane::writeWholeFile(csv, "a,b\r\n");
        return {
            {QStringLiteral("database"), database},
            {QStringLiteral("preferences"), _fixture->preferencesPath()},
            {QStringLiteral("automatic backup"), backup},
            {QStringLiteral("backup folder"), automatic_backup::folder()},
            {QStringLiteral("backup parent folder"), QFileInfo(automatic_backup::folder()).absolutePath()},
            {QStringLiteral("workbook"), workbookPath},
            {QStringLiteral("csv export"), csv},
            {QStringLiteral("export folder"), QFileInfo(csv).absolutePath()}};
    }

private slots:
    void initTestCase() { corvane::restrictNewFileModes(); }
    void init() { _fixture = std::make_unique<StorageFixture>(); }
    void cleanup() { _fixture.reset(); }

    void createdForTheOwnerOnly()
    {
        for (const auto& [kind, path] : writeEveryKind()) {
            const int expected = QFileInfo(path).isDir() ? 0700 : 0600;
            QVERIFY2(modeOf(path) == expected,
                     qPrintable(kind + QStringLiteral(": ") + QString::number(modeOf(path), 8)));
        }
    }

    void replacedFileKeepsItsMode()
    {
        const QString path = _fixture->rootPath(QStringLiteral("shared.csv"));
        corvane::writeWholeFile(path, "old");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        corvane::writeWholeFile(path, "new");
        QCOMPARE(modeOf(path), 0640);
        QCOMPARE(corvane::readWholeFile(path), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(TestFileModes)
#include "test_file_modes.moc"
