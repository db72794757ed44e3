#pragma once

#include "services/http_getter.h"
#include "services/version_update_service.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QNetworkRequest>

namespace corvane::test {

// One scripted answer of the fake getter.
struct FakeAnswer {
    enum Kind { Answer, Failure, Timeout };
    Kind kind = Answer;
    int status = 200;
    QByteArray body;
};

inline FakeAnswer ok(const QByteArray& body)
{
    return {FakeAnswer::Answer, 200, body};
}
inline FakeAnswer status(int code)
{
    return {FakeAnswer::Answer, code, "<html>error</html>"};
}
inline FakeAnswer failed()
{
    return {FakeAnswer::Failure, 0, {}};
}
inline FakeAnswer timedOut()
{
    return {FakeAnswer::Timeout, 0, {}};
}

// Answers per reference relative to the update directory ("" is the directory itself).
// A list answers its entries in turn and then keeps repeating its last one; a reference
// without a list answers 404.
using Script = QMap<QByteArray, QList<FakeAnswer>>;

// The update check's getter without a network: answers from a script and keeps every
// request it got.
class FakeGetter final : public corvane::HttpGetter {
public:
    explicit FakeGetter(Script script)
        : _script(std::move(script))
    {
    }

    QCoro::Task<HttpResponse> get(QNetworkRequest request) override
    {
        requests.append(request);
        const QString base = VersionUpdateService::baseUri().toString();
        const QString url = request.url().toString();
        if (!url.startsWith(base))
            throw corvane::HttpRequestError(QStringLiteral("unexpected address ") + url);
        QList<FakeAnswer>& answers = _script[url.mid(base.size()).toUtf8()];
        const FakeAnswer answer = answers.isEmpty()    ? status(404)
                                  : answers.size() > 1 ? answers.takeFirst()
                                                       : answers.first();
        if (answer.kind == FakeAnswer::Failure)
            throw corvane::HttpRequestError(QStringLiteral("Connection refused"));
        if (answer.kind == FakeAnswer::Timeout)
            throw corvane::HttpTimeoutError();
        co_return HttpResponse{answer.status, answer.body};
    }

    QList<QNetworkRequest> requests;

private:
    Script _script;
};

} // namespace corvane::test

Q_DECLARE_METATYPE(corvane::test::Script)
