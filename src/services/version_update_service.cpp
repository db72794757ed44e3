/*
 * Finds an installer in the update directory and reports the outcome as a VersionCheckResult. The
 * JSON manifest is tried first; if it yields no version, an HTML page of the directory is searched
 * for .exe links and the highest version triple wins. Both routes end in found(), which compares
 * the version with the running one and vets the address. Requests run one after another through
 * fetch(), whose failure mode decides whether an error ends the check, and checkLatestVersion()
 * turns whatever is still thrown into a failed result.
 */
#include "services/version_update_service.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "services/http_getter.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <mutex>

namespace {

using corvane::HttpGetter;
using corvane::HttpResponse;
using corvane::Json;

// Installer file names must carry the product title.
const QString productTitle = QStringLiteral("Corvane");

QNetworkRequest makeRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                       "(KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36");
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8");
    request.setTransferTimeout(VersionUpdateService::requestTimeoutMs);
    return request;
}

// What a failed request means depends on the step that made it.
enum class OnRequestFailure {
    Raise,           // the check fails with the request's error
    NoAnswer,        // as if no answer had come
    TimeoutNoAnswer, // a timeout as if no answer had come, any other failure raises
};

// The answer to GET of a reference resolved against the directory; nullopt for a failed
// request that the step treats as no answer.
QCoro::Task<std::optional<HttpResponse>> fetch(std::shared_ptr<HttpGetter> getter, QString reference,
                                               OnRequestFailure onFailure)
{
    // An empty reference resolves to the directory itself. The base must end in "/", or a relative
    // name would replace its last path segment instead of being appended.
    const QUrl url = VersionUpdateService::baseUri().resolved(QUrl(reference));
    try {
        co_return co_await getter->get(makeRequest(url));
    } catch (const corvane::HttpTimeoutError&) {
        // Both lenient modes swallow a timeout and fall through to the nullopt at the end.
        if (onFailure == OnRequestFailure::Raise)
            throw;
    } catch (const corvane::HttpRequestError&) {
        // TimeoutNoAnswer rethrows here, because its leniency covers timeouts alone.
        if (onFailure != OnRequestFailure::NoAnswer)
            throw;
    }
    co_return std::nullopt;
}

// Any status but 200 counts as no usable answer, just like nullopt.
bool isOk(const std::optional<HttpResponse>& response)
{
    return response && response->status == 200;
}

// A JSON value as text: a string's content, any other value in its JSON form.
QString valueText(const Json& value)
{
    return value.is_string() ? corvane::jsonString(value) : corvane::dumpJson(value);
}

// A null value counts as missing, so {"version": null, "ver": "1.2.3"} gives "1.2.3"; an empty
// string counts as present. The pointer refers into the object, which must outlive it.
const Json* firstPresent(const Json& object, const char* key, const char* fallback)
{
    for (const char* name : {key, fallback}) {
        const auto it = object.find(name);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

// An absolute reference keeps its own host; a relative one gets the directory's. Spaces and
// non-ASCII characters come out percent-encoded.
QString resolvedText(const QString& reference)
{
    return VersionUpdateService::baseUri().resolved(QUrl(reference)).toString(QUrl::FullyEncoded);
}

struct Manifest {
    QString version;
    QString address;
};

// The version and the prepared installer address of a manifest body; nullopt when the body
// is not a JSON object or lacks either.
std::optional<Manifest> readManifest(const QByteArray& body)
{
    Json data;
    try {
        data = corvane::parseJson(body);
    } catch (const std::exception&) {
        // A malformed manifest is treated like an absent one, so the caller can move on to its
        // next source.
        return std::nullopt;
    }
    if (!data.is_object())
        return std::nullopt;
    const Json* version = firstPresent(data, "version", "ver");
    const Json* file = firstPresent(data, "file", "url");
    if (!version || !file)
        return std::nullopt;

    QString address = corvane::trimText(valueText(*file));
    // Strips backticks wrapped around the address: for "`a.exe`" start becomes 1 and end 6,
    // leaving the five characters "a.exe". The end > start bound stops the second loop when the
    // text is nothing but backticks.
    qsizetype start = 0;
    while (start < address.size() && address.at(start) == u'`')
        ++start;
    qsizetype end = address.size();
    while (end > start && address.at(end - 1) == u'`')
        --end;
    address = address.mid(start, end - start);
    // A plain http address passes unchanged here; found() refuses it later if its version differs
    // from the current one.
    if (!address.startsWith(QStringLiteral("http")))
        address = resolvedText(address);
    return Manifest{corvane::trimText(valueText(*version)), address};
}

QStringList installerLinks(const QString& page)
{
    // One pattern per quote sign lets a link contain the other sign. The capture ends at the last
    // ".exe" inside the quotes, so a query string after it is dropped.
    static const QRegularExpression doubleQuoted(QStringLiteral(R"re(href\s*=\s*"([^"]*\.exe)")re"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression singleQuoted(QStringLiteral(R"re(href\s*=\s*'([^']*\.exe)')re"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (const auto* pattern : {&doubleQuoted, &singleQuoted}) {
        auto it = pattern->globalMatch(page);
        while (it.hasNext())
            links.append(it.next().captured(1));
    }
    return links;
}

// Percent-decoding of a file name as UTF-8; "+" stays "+". A broken escape or bytes that
// are not UTF-8 raise FormatError.
QString percentDecoded(const QString& text)
{
    // Bytes are collected first and decoded together, because one character may span several
    // escapes: %E4%B8%AD is the single character "中".
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%') {
            bytes.append(QString(text.at(i)).toUtf8());
            continue;
        }
        // Both digits must lie inside the text, so a trailing "%4" is rejected rather than read
        // past the end.
        const int high = i + 2 < text.size() ? corvane::hexValue(text.at(i + 1)) : -1;
        const int low = high >= 0 ? corvane::hexValue(text.at(i + 2)) : -1;
        if (low < 0)
            throw corvane::FormatError(QStringLiteral("文件名中的百分号转义无效：") + text);
        // "%41" gives 4 * 16 + 1 = 65, the letter A; the loop's own increment then completes the
        // step over three characters.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        throw corvane::FormatError(QStringLiteral("文件名不是有效的 UTF-8 编码：") + text);
    return decoded;
}

using Triple = std::array<qint64, 3>;

// The version triple of a qualifying installer file name.
std::optional<Triple> installerTriple(const QString& link)
{
    static const QRegularExpression triple(QStringLiteral(R"(([0-9]+)\.([0-9]+)\.([0-9]+))"));
    // Without a slash lastIndexOf gives -1, so the whole link is the name. Decoding comes before
    // the title test so that an escaped title still matches. A broken escape in one link raises
    // and ends the whole check.
    const QString name = percentDecoded(link.mid(link.lastIndexOf(u'/') + 1));
    if (!name.contains(productTitle))
        return std::nullopt;
    const auto match = triple.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    Triple numbers{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qint64 value = match.captured(i + 1).toLongLong(&ok);
        numbers[i] = ok ? value : 0; // too long to read
    }
    return numbers;
}

VersionCheckResult failure(QString message)
{
    return VersionCheckResult{std::nullopt, std::nullopt, false, message};
}

VersionCheckResult found(const QString& version, const QString& address)
{
    const QString current = VersionUpdateService::currentVersion();
    // Equality is tested before the address, so an up-to-date program gets no address error. Any
    // other text counts as an update, even a lower version number.
    if (version == current)
        return {version, address, false, QStringLiteral("当前已是最新版 (") + current + u')'};
    if (const auto reason = VersionUpdateService::refusedAddressReason(address))
        return failure(QStringLiteral("检查失败：") + *reason);
    return {version, address, true,
            QStringLiteral("发现新版本 ") + version + QStringLiteral(" (当前 ") + current + u')'};
}

QString directoryFailure(int status)
{
    return QStringLiteral("无法访问更新目录(") + QString::number(status) + u')';
}

QCoro::Task<VersionCheckResult> runCheck(std::shared_ptr<HttpGetter> getter)
{
    const QString manifestName = QStringLiteral("latest.json");
    const QString indexName = QStringLiteral("index.html");

    // This first try is optional: no request failure here may keep the directory from being
    // searched.
    const auto manifest = co_await fetch(getter, manifestName, OnRequestFailure::NoAnswer);
    if (isOk(manifest)) {
        // A manifest with an empty version is passed over in favour of the directory search.
        if (const auto data = readManifest(manifest->body); data && !data->version.isEmpty())
            co_return found(data->version, data->address);
    }

    // With Raise, fetch() either returns an answer or throws, so the optional can be dereferenced
    // without a test.
    const auto directory = co_await fetch(getter, QString(), OnRequestFailure::Raise);
    const int status = directory->status;
    QByteArray page;
    // A directory that refuses or lacks a listing may still serve index.html. Failure messages
    // below keep reporting the directory's status, not that of the later requests.
    if (status == 403 || status == 404) {
        const auto index = co_await fetch(getter, indexName, OnRequestFailure::TimeoutNoAnswer);
        if (!isOk(index)) {
            // The manifest gets a second chance, since the first request may have failed in
            // passing.
            const auto again = co_await fetch(getter, manifestName, OnRequestFailure::TimeoutNoAnswer);
            if (!isOk(again))
                co_return failure(directoryFailure(status));
            if (const auto data = readManifest(again->body))
                co_return found(data->version, data->address);
            co_return failure(directoryFailure(status) + QStringLiteral("，且 latest.json 不可用"));
        }
        page = index->body;
    } else if (status != 200) {
        co_return failure(directoryFailure(status));
    } else {
        page = directory->body;
    }

    QStringList links = installerLinks(QString::fromUtf8(page));
    // A readable page may still hold no installer links, in which case index.html is the last
    // source.
    if (links.isEmpty()) {
        const auto index = co_await fetch(getter, indexName, OnRequestFailure::TimeoutNoAnswer);
        if (isOk(index))
            links = installerLinks(QString::fromUtf8(index->body));
    }

    std::optional<std::pair<QString, Triple>> best;
    for (const QString& link : links) {
        const auto triple = installerTriple(link);
        // Triples compare number by number, so 1.10.0 beats 1.9.9, which a text comparison would
        // reverse. Between equal triples the earlier link stays.
        if (triple && (!best || *triple > best->second))
            best.emplace(link, *triple);
    }
    if (!best)
        co_return failure(QStringLiteral("未找到匹配的安装包（包含 \"") + productTitle +
                          QStringLiteral("\" 且带三段版本号）"));
    const Triple& t = best->second;
    // Rebuilding the text from numbers drops leading zeros: "1.02.3" becomes "1.2.3", the form
    // compared with the current version.
    const QString version =
        QString::number(t[0]) + u'.' + QString::number(t[1]) + u'.' + QString::number(t[2]);
    co_return found(version, resolvedText(best->first));
}

} // namespace

QCoro::Task<VersionCheckResult> VersionUpdateService::checkLatestVersion(std::shared_ptr<HttpGetter> getter)
{
    try {
        // Awaiting inside the try block is what brings the task's exceptions to these handlers;
        // returning the task directly would let them escape.
        co_return co_await runCheck(std::move(getter));
    } catch (const std::exception& error) {
        co_return failure(QStringLiteral("检查失败：") + corvane::errorText(error));
    } catch (...) {
        co_return failure(QStringLiteral("检查失败：未知错误"));
    }
}

std::optional<QString> VersionUpdateService::refusedAddressReason(const QString& address)
{
    const QUrl url(address);
    if (address.isEmpty() || !url.isValid())
        return QStringLiteral("安装包地址无效：") + address;
    if (url.scheme() != QStringLiteral("https"))
        return QStringLiteral("安装包地址不是 https 地址：") + address;
    // A valid https URL can still lack a host, as "https:/setup.exe" does.
    if (url.host().isEmpty())
        return QStringLiteral("安装包地址缺少主机名：") + address;
    return std::nullopt;
}
