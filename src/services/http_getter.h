#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QPointer>

class QNetworkAccessManager;

namespace corvane {

// One HTTP answer, whatever its status.
struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// A GET that got no HTTP answer (refused connection, name lookup, TLS failure, ...);
// the message is the network layer's text.
class HttpRequestError : public Error {
public:
    using Error::Error;
};

// A GET that stayed silent for longer than its request's transfer timeout.
class HttpTimeoutError : public HttpRequestError {
public:
    HttpTimeoutError()
        : HttpRequestError(QStringLiteral("请求超时"))
    {
    }
};

// Performs GET requests. Every answer with an HTTP status is returned (404 and 500 too);
// a request without one raises HttpRequestError or HttpTimeoutError.
class HttpGetter {
public:
    virtual ~HttpGetter() = default;
    virtual QCoro::Task<HttpResponse> get(QNetworkRequest request) = 0;
};

// The network's getter: one long-lived QNetworkAccessManager (owned by the application
// object, created at the first request) and the request's own TLS configuration, with
// certificate checks always on.
class NetworkHttpGetter final : public HttpGetter {
public:
    QCoro::Task<HttpResponse> get(QNetworkRequest request) override;

private:
    QNetworkAccessManager* manager();

    QPointer<QNetworkAccessManager> _manager;
};

} // namespace corvane
