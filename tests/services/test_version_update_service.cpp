/*
 * Runs the update check against scripted HTTP answers and compares the message, the version, the
 * address and the update flag it returns. A Script maps a name below the built-in directory to its
 * answers in order, with the empty name standing for the directory itself; FakeGetter plays them
 * back and records the requests. The rows follow the path of a check: latest.json first, then the
 * links of the directory page, then index.html, and latest.json once more when the directory is
 * refused. Later steps are reached only when the earlier ones give nothing usable, so a row
 * scripts just the answers that lead to its case.
 */
#include "core/fake_http_getter.h"
#include "core/wait.h"
#include "services/http_getter.h"
#include "services/version_update_service.h"

#include <QTest>

using namespace Qt::StringLiterals;

using corvane::HttpResponse;
using namespace corvane::test;

namespace {

// Joins by plain concatenation, which equals resolving a relative link only because the base ends
// with a slash; directoryIsBuiltInHttps checks that. An empty name gives the directory itself.
QString dir(const char* name)
{
    return VersionUpdateService::baseUri().toString() + QString::fromUtf8(name);
}

// Each entry is the whole attribute text with its quotes, so a row can vary the quoting, the case
// of href and the blanks around the equals sign.
QByteArray page(const QList<QByteArray>& hrefs)
{
    QByteArray html = "<html><body><ul>\n";
    for (const QByteArray& href : hrefs)
        html += "<li><a " + href + ">installer</a></li>\n";
    return html + "</ul></body></html>";
}

// The running version is written out here, in newer() and in directoryIsBuiltInHttps; a new
// version number has to be changed in all three, and in the rows that test an equal version.
const QString upToDate = QStringLiteral("当前已是最新版 (2.0.251027)");
const QString noInstaller = QStringLiteral("未找到匹配的安装包（包含 \"Corvane\" 且带三段版本号）");

QString newer(const char* version)
{
    return QStringLiteral("发现新版本 ") + QString::fromUtf8(version) + QStringLiteral(" (当前 2.0.251027)");
}

} // namespace

// The tables hold raw string literals, which moc's scanner misreads, so the slots are
// defined after the class.
class TestVersionUpdateService : public QObject {
    Q_OBJECT

private:
    VersionCheckResult check(const Script& script, std::shared_ptr<FakeGetter>* keep = nullptr);

private slots:
    void checkLatestVersion_data();
    void checkLatestVersion();
    void requestsAndTheirHeaders();
    void directoryIsBuiltInHttps();
};

// Waits for the asynchronous check to finish. `keep` hands the getter out so that a caller can
// read the recorded requests afterwards; rows that need only the result leave it null.
VersionCheckResult TestVersionUpdateService::check(const Script& script, std::shared_ptr<FakeGetter>* keep)
{
    auto getter = std::make_shared<FakeGetter>(script);
    if (keep)
        *keep = getter;
    return corvane::test::waitFor(VersionUpdateService::checkLatestVersion(getter));
}

// When `found` is false, the version and url columns are not compared as they stand: the test then
// expects both to be nullopt.
void TestVersionUpdateService::checkLatestVersion_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("hasUpdate");
    QTest::addColumn<QString>("message");

    const QString installer = QStringLiteral("https://dl.example.com/Corvane_2.1.0.exe");
    // Scripts the manifest alone, so these rows have to be settled by the first request.
    const auto manifest = [](const QByteArray& json) { return Script{{"latest.json", {ok(json)}}}; };
    // The 404 for the manifest sends the check on to the directory page, where the given links are
    // the only source.
    const auto directoryPage = [](const QList<QByteArray>& hrefs) {
        return Script{{"latest.json", {status(404)}}, {"", {ok(page(hrefs))}}};
    };

    // Manifest keys and their fallbacks.
    QTest::addRow("manifest with version and file")
        << manifest(R"({"version": "2.1.0", "file": "https://dl.example.com/Corvane_2.1.0.exe"})") << true
        << u"2.1.0"_s << installer << true << newer("2.1.0");
    // A name without a scheme is resolved against the update directory; the row before shows a
    // full address on another host left as it is.
    QTest::addRow("manifest with ver and url, relative name resolved")
        << manifest(R"({"ver": "2.1.0", "url": "Corvane_2.1.0.exe"})") << true << u"2.1.0"_s
        << dir("Corvane_2.1.0.exe") << true << newer("2.1.0");
    QTest::addRow("version and file win over ver and url")
        << manifest(R"({"ver": "1.0.0", "version": "2.2.0", "url": "old.exe", "file": "new.exe"})") << true
        << u"2.2.0"_s << dir("new.exe") << true << newer("2.2.0");
    // A JSON null counts as a missing key, so the second name is asked.
    QTest::addRow("null version falls back to ver")
        << manifest(R"({"version": null, "ver": "2.3.0", "file": "a.exe"})") << true << u"2.3.0"_s
        << dir("a.exe") << true << newer("2.3.0");
    // The number of backquotes need not match on both sides: two before and one after are all
    // removed, along with the blanks. The \t in the raw string reaches the JSON parser as an
    // escape and becomes a tab.
    QTest::addRow("backquoted relative file, blanks trimmed")
        << manifest(R"({"version": " 2.1.0\t", "file": "  ``Corvane_2.1.0.exe`  "})") << true << u"2.1.0"_s
        << dir("Corvane_2.1.0.exe") << true << newer("2.1.0");
    QTest::addRow("relative file into a sub-folder")
        << manifest(R"({"version": "2.1.0", "file": "win/Corvane_2.1.0.exe"})") << true << u"2.1.0"_s
        << dir("win/Corvane_2.1.0.exe") << true << newer("2.1.0");
    // The number 3 becomes the text "3"; a manifest version need not have three parts, unlike the
    // name of a linked installer.
    QTest::addRow("non-text version taken as its text")
        << manifest(R"({"version": 3, "file": "a.exe"})") << true << u"3"_s << dir("a.exe") << true
        << newer("3");
    QTest::addRow("equal version: no update") << manifest(R"({"version": "2.0.251027", "file": "a.exe"})")
                                              << true << u"2.0.251027"_s << dir("a.exe") << false << upToDate;
    // A manifest version is tested for being different, not for being greater: 1.9.0 is below
    // 2.0.251027 and still counts as an update.
    QTest::addRow("lower version is offered too")
        << manifest(R"({"version": "1.9.0", "file": "a.exe"})") << true << u"1.9.0"_s << dir("a.exe") << true
        << newer("1.9.0");

    // An unusable manifest goes on with the directory page.
    const QByteArray listing = page({R"(href="Corvane_2.4.0.exe")"});
    // Each answer is followed by the same listing, so 2.4.0 in the result shows that the page was
    // used. The 2.9.0 in two of the manifests would betray a manifest that was accepted after all.
    for (const auto& [what, answer] : std::initializer_list<std::pair<const char*, FakeAnswer>>{
             {"empty version", ok(R"({"version": "  ", "file": "a.exe"})")},
             {"no address", ok(R"({"version": "2.9.0"})")},
             {"not an object", ok(R"(["2.9.0", "a.exe"])")},
             {"not JSON", ok("<html>")},
             {"status 500", status(500)},
             {"failed request", failed()},
             {"timeout", timedOut()}}) {
        QTest::addRow("manifest %s: directory page scanned", what)
            << Script{{"latest.json", {answer}}, {"", {ok(listing)}}} << true << u"2.4.0"_s
            << dir("Corvane_2.4.0.exe") << true << newer("2.4.0");
    }

    // The choice among installer links.
    QTest::addRow("greatest triple among 2.0.9, 2.1.0, 2.0.10")
        << directoryPage(
               {R"(href="Corvane_2.0.9.exe")", R"(href="Corvane_2.1.0.exe")", R"(href="Corvane_2.0.10.exe")"})
        << true << u"2.1.0"_s << dir("Corvane_2.1.0.exe") << true << newer("2.1.0");
    // A later link replaces the choice only if its triple is greater, so of two equal ones the
    // folder a/ wins.
    QTest::addRow("equal triples keep the first")
        << directoryPage({R"(href="a/Corvane_2.1.0.exe")", R"(href="b/Corvane_2.1.0.exe")"}) << true
        << u"2.1.0"_s << dir("a/Corvane_2.1.0.exe") << true << newer("2.1.0");
    // The single-quoted link stands first on the page, yet the other wins: with equal triples the
    // first collected is kept, so the double-quoted links must be collected before the rest.
    QTest::addRow("double-quoted links come before single-quoted ones")
        << directoryPage({R"(href='single/Corvane_2.1.0.exe')", R"(href="double/Corvane_2.1.0.exe")"}) << true
        << u"2.1.0"_s << dir("double/Corvane_2.1.0.exe") << true << newer("2.1.0");
    // The address keeps the ending as the page wrote it; only the matching disregards case.
    QTest::addRow("attribute and ending in any case, blanks around =")
        << directoryPage({R"(HREF = "Corvane_2.2.0.EXE")"}) << true << u"2.2.0"_s << dir("Corvane_2.2.0.EXE")
        << true << newer("2.2.0");
    // Two decoys carry greater numbers, 9.9.9 and 3.0.0, and would win if they qualified. The
    // lower-case corvane link has the same triple as the expected one and stands before it, so it
    // would win the tie if the title were matched without regard to case.
    QTest::addRow("names without title or triple are ignored")
        << directoryPage({R"(href="Other_9.9.9.exe")", R"(href="Corvane_2.1.exe")",
                          R"(href="Corvane_3.0.0.zip")", R"(href="corvane_2.0.1.exe")",
                          R"(href="Corvane_2.0.1.exe")"})
        << true << u"2.0.1"_s << dir("Corvane_2.0.1.exe") << true << newer("2.0.1");
    QTest::addRow("only unqualified links")
        << directoryPage({R"(href="Other_9.9.9.exe")", R"(href="Corvane_2.1.exe")"}) << false << u""_s
        << u""_s << false << noInstaller;
    // "%61" is the unreserved "a", which the resolved address writes plainly.
    QTest::addRow("title found only after percent-decoding, link into a sub-folder")
        << directoryPage({R"(href="win%2064/Corv%61ne%E5%AE%89%E8%A3%85+_2.3.1.exe")"}) << true << u"2.3.1"_s
        << dir("win%2064/Corvane%E5%AE%89%E8%A3%85+_2.3.1.exe") << true << newer("2.3.1");
    // The title is looked for in the last part of the path alone, not in the folders before it.
    QTest::addRow("title in the folder only does not qualify")
        << directoryPage({R"(href="Corvane/setup_2.3.1.exe")"}) << false << u""_s << u""_s << false
        << noInstaller;
    // The version is rebuilt from the parsed numbers, 02.001.0003 giving 2.1.3, while the address
    // keeps the name as linked.
    QTest::addRow("leading zeros dropped from the version")
        << directoryPage({R"(href="Corvane_02.001.0003.exe")"}) << true << u"2.1.3"_s
        << dir("Corvane_02.001.0003.exe") << true << newer("2.1.3");
    // The name holds four numbers and the first three are taken. The twenty nines do not fit into
    // 64 bits and count as 0, which gives 0.1.0; the final 5 is ignored.
    QTest::addRow("first triple of the name, too long a number counts as 0")
        << directoryPage({R"(href="Corvane_99999999999999999999.1.0.5.exe")"}) << true << u"0.1.0"_s
        << dir("Corvane_99999999999999999999.1.0.5.exe") << true << newer("0.1.0");
    // A name that cannot be decoded ends the whole check with an error that quotes it; the link is
    // not skipped like one without a title.
    QTest::addRow("broken percent escape fails the check")
        << directoryPage({R"(href="Corvane_%zz_2.1.0.exe")"}) << false << u""_s << u""_s << false
        << QStringLiteral("检查失败：文件名中的百分号转义无效：Corvane_%zz_2.1.0.exe");
    // The byte E5 opens a three-byte UTF-8 sequence, but an underscore follows it, so the decoded
    // bytes are no valid text.
    QTest::addRow("escape that is not UTF-8 fails the check")
        << directoryPage({R"(href="Corvane_%E5_2.1.0.exe")"}) << false << u""_s << u""_s << false
        << QStringLiteral("检查失败：文件名不是有效的 UTF-8 编码：Corvane_%E5_2.1.0.exe");
    QTest::addRow("absolute https link stays itself")
        << directoryPage({R"(href="https://mirror.example.org/Corvane_2.5.0.exe")"}) << true << u"2.5.0"_s
        << u"https://mirror.example.org/Corvane_2.5.0.exe"_s << true << newer("2.5.0");

    // Where the page comes from, and the failures with the directory's status.
    QTest::addRow("directory page without links: index.html scanned")
        << Script{{"", {ok("<html>empty</html>")}}, {"index.html", {ok(listing)}}} << true << u"2.4.0"_s
        << dir("Corvane_2.4.0.exe") << true << newer("2.4.0");
    // The directory itself answered, so the message speaks of a missing installer and not of the
    // status 500 that index.html gave.
    QTest::addRow("no links anywhere")
        << Script{{"", {ok("<html>empty</html>")}}, {"index.html", {status(500)}}} << false << u""_s << u""_s
        << false << noInstaller;
    QTest::addRow("index.html timeout after an empty page collects nothing")
        << Script{{"", {ok("<html>empty</html>")}}, {"index.html", {timedOut()}}} << false << u""_s << u""_s
        << false << noInstaller;
    QTest::addRow("directory 403: index.html scanned")
        << Script{{"", {status(403)}}, {"index.html", {ok(listing)}}} << true << u"2.4.0"_s
        << dir("Corvane_2.4.0.exe") << true << newer("2.4.0");
    // Names left out of the script answer 404. The message carries the directory's status, 403,
    // and not that of the requests after it.
    QTest::addRow("directory 403, index 404, manifest 404")
        << Script{{"", {status(403)}}} << false << u""_s << u""_s << false
        << QStringLiteral("无法访问更新目录(403)");
    QTest::addRow("directory 404, index timeout, manifest timeout")
        << Script{{"latest.json", {timedOut()}}, {"", {status(404)}}, {"index.html", {timedOut()}}} << false
        << u""_s << u""_s << false << QStringLiteral("无法访问更新目录(404)");
    // The one scripted manifest serves both requests: the first time its empty version makes it
    // unusable, the second time it is accepted. The result then holds an empty version, which is
    // not the same as none.
    QTest::addRow("directory 404, second manifest accepts an empty version")
        << Script{{"latest.json", {ok(R"({"version": "", "file": "https://dl.example.com/Corvane.exe"})")}},
                  {"", {status(404)}}}
        << true << u""_s << u"https://dl.example.com/Corvane.exe"_s << true << newer("");
    // The first request gets 503, the second 200 with text that is no JSON. The longer message
    // belongs to that case; a second manifest that fails by status or timeout gives the short one.
    QTest::addRow("directory 404, second manifest answers 200 but is unusable")
        << Script{{"latest.json", {status(503), ok("not json")}}, {"", {status(404)}}} << false << u""_s
        << u""_s << false << QStringLiteral("无法访问更新目录(404)，且 latest.json 不可用");
    // index.html holds a good listing here, but a status 500 ends the check before it is asked;
    // 403 and 404 lead on to it.
    QTest::addRow("directory 500") << Script{{"", {status(500)}}, {"index.html", {ok(listing)}}} << false
                                   << u""_s << u""_s << false << QStringLiteral("无法访问更新目录(500)");
    // A request without any answer ends the check with the transport's own error text, whereas the
    // same failure of the manifest merely leads on to the directory.
    QTest::addRow("directory request cannot be made")
        << Script{{"", {failed()}}} << false << u""_s << u""_s << false
        << QStringLiteral("检查失败：Connection refused");
    QTest::addRow("directory request times out") << Script{{"", {timedOut()}}} << false << u""_s << u""_s
                                                 << false << QStringLiteral("检查失败：请求超时");

    // Addresses that may not be offered.
    QTest::addRow("manifest file: address refused")
        << manifest(R"({"version": "9.0.0", "file": "file:///C:/Windows/System32/cmd.exe"})") << false
        << u""_s << u""_s << false
        << QStringLiteral("检查失败：安装包地址不是 https 地址：file:///C:/Windows/System32/cmd.exe");
    QTest::addRow("manifest http address refused")
        << manifest(R"({"version": "9.0.0", "file": "http://dl.example.com/Corvane_9.0.0.exe"})") << false
        << u""_s << u""_s << false
        << QStringLiteral("检查失败：安装包地址不是 https 地址：http://dl.example.com/Corvane_9.0.0.exe");
    // The scheme is right, but the three slashes leave the host empty, which is reported apart
    // from a wrong scheme.
    QTest::addRow("manifest https address without host refused")
        << manifest(R"({"version": "9.0.0", "file": "https:///Corvane_9.0.0.exe"})") << false << u""_s
        << u""_s << false << QStringLiteral("检查失败：安装包地址缺少主机名：https:///Corvane_9.0.0.exe");
    QTest::addRow("manifest invalid address refused")
        << manifest(R"({"version": "9.0.0", "file": "https://dl exa mple/Corvane.exe"})") << false << u""_s
        << u""_s << false << QStringLiteral("检查失败：安装包地址无效：https://dl exa mple/Corvane.exe");
    // Links from a page go through the same rule as manifest addresses.
    QTest::addRow("page link over http refused")
        << directoryPage({R"(href="http://mirror.example.org/Corvane_2.5.0.exe")"}) << false << u""_s << u""_s
        << false
        << QStringLiteral("检查失败：安装包地址不是 https 地址：http://mirror.example.org/Corvane_2.5.0.exe");
    // The address is judged only when there is an update to offer, so with an equal version it is
    // handed back as it was written.
    QTest::addRow("equal version with a refused address is still up to date")
        << manifest(R"({"version": "2.0.251027", "file": "file:///C:/cmd.exe"})") << true << u"2.0.251027"_s
        << u"file:///C:/cmd.exe"_s << false << upToDate;
}
// The message comes first because it tells most about a wrong path through the check.
void TestVersionUpdateService::checkLatestVersion()
{
    QFETCH(Script, script);
    QFETCH(bool, found);
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(bool, hasUpdate);
    QFETCH(QString, message);

    const VersionCheckResult result = check(script);
    QCOMPARE(result.message, message);
    QCOMPARE(result.hasUpdate, hasUpdate);
    // The optional keeps an empty version apart from no version; the row with the second manifest
    // depends on that difference.
    QCOMPARE(result.latestVersion, found ? std::optional(version) : std::nullopt);
    QCOMPARE(result.downloadUrl, found ? std::optional(url) : std::nullopt);
}

// Every request carries the browser-like headers and the inactivity limit; the longest
// path makes four requests, one after the other.
void TestVersionUpdateService::requestsAndTheirHeaders()
{
    std::shared_ptr<FakeGetter> getter;
    // Manifest 404, directory 403 and the unscripted index.html lead to the second manifest, whose
    // answer is the second entry of its list. This is the path with the four requests.
    const auto result =
        check(Script{{"latest.json", {status(404), ok(R"({"version": "2.1.0", "file": "a.exe"})")}},
                     {"", {status(403)}}},
              &getter);
    QCOMPARE(result.latestVersion, std::optional(QStringLiteral("2.1.0")));

    QStringList urls;
    for (const QNetworkRequest& request : getter->requests) {
        urls.append(request.url().toString());
        // In milliseconds, so 30 s; Qt aborts a transfer when no bytes move for that long, however
        // long the whole transfer takes.
        QCOMPARE(request.transferTimeout(), 30000);
        QCOMPARE(
            request.rawHeader("User-Agent"),
            QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/126.0.0.0 Safari/537.36"));
        QCOMPARE(request.rawHeader("Accept"),
                 QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(request.rawHeader("Accept-Language"), QByteArray("zh-CN,zh;q=0.9,en;q=0.8"));
    }
    // The order is part of the check. The extra parentheses keep the commas of the braced list
    // from splitting the macro's arguments.
    QCOMPARE(urls, (QStringList{dir("latest.json"), dir(""), dir("index.html"), dir("latest.json")}));
}

// The final slash matters for relative links: without it, resolving a name would replace the last
// folder of the path instead of adding to it.
void TestVersionUpdateService::directoryIsBuiltInHttps()
{
    const QUrl base = VersionUpdateService::baseUri();
    QCOMPARE(base.scheme(), QStringLiteral("https"));
    QVERIFY(!base.host().isEmpty());
    QVERIFY(base.path().endsWith(u'/'));
    QCOMPARE(VersionUpdateService::currentVersion(), QStringLiteral("2.0.251027"));
}

// The moc output is included after it, since the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestVersionUpdateService)
#include "test_version_update_service.moc"
