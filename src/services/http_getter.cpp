#include "services/http_getter.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace corvane {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

QNetworkAccessManager* NetworkHttpGetter::manager()
{
    if (!_manager)
        _manager = new QNetworkAccessManager(QCoreApplication::instance());
    return _manager;
}

QCoro::Task<HttpResponse> NetworkHttpGetter::get(QNetworkRequest request)
{
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(manager()->get(request));
    co_await reply.get();

    // Nothing here aborts a reply, so a cancelled one is the transfer timeout firing (also
    // when the headers had arrived and the body stalled).
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        throw HttpTimeoutError();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpRequestError(reply->errorString());
    co_return HttpResponse{status.toInt(), reply->readAll()};
}

} // namespace corvane
