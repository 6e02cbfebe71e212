// The fake transport: canned responses by method and path, served from the event loop in the order
// a server's would arrive (upload progress, head, body in pieces, end), and the requests recorded.
#include <VessaOpenApiCommon/Testing/VOAIFakeTransport.h>

#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VLog.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestAccessManager.h>

#include <algorithm>
#include <map>
#include <optional>

namespace VessaOpenApiCommon {

namespace {

// The body goes out in pieces of this size, as a server's arrives.
constexpr std::int64_t kPiece = 64 * 1024;

} // namespace

class VOAIFakeTransportPrivate {
public:
    struct Route {
        VByteArray method;
        VString path;
        std::vector<VOAIFakeResponse> responses;
        std::size_t served = 0;

        bool matches(const VByteArray& requestMethod, const VString& requestPath) const {
            if (!method.isEmpty() && method != requestMethod)
                return false;
            if (path.endsWith(u"*"))
                return requestPath.startsWith(path.left(path.size() - 1));
            return requestPath == path;
        }
    };

    // A reply being answered.
    struct Exchange {
        std::uint64_t id = 0;
        VOAIFakeResponse response;
        std::int64_t requestBodySize = 0;
        std::unique_ptr<VFile> bodyFile;
        std::int64_t sent = 0; // body bytes reported so far
        VEventLoop* loop = nullptr;
        VEventLoop::TimerId timer = 0;
        bool waitsForReader = false;
    };

    explicit VOAIFakeTransportPrivate(VOAIFakeTransport& transport) : q(transport) {}

    const VOAIFakeResponse& answerFor(const VByteArray& method, const VString& path);
    Exchange* find(VNetworkReply* reply, std::uint64_t id);
    // Runs `step` from the event loop, if the reply is still answered then.
    void later(Exchange& exchange, VNetworkReply* reply, std::chrono::milliseconds delay,
               void (VOAIFakeTransportPrivate::*step)(VNetworkReply*, std::uint64_t));
    void serve(VNetworkReply* reply, std::uint64_t id);
    void sendBody(VNetworkReply* reply, std::uint64_t id);
    // Ends the reply with this outcome; it is answered no more.
    void finish(VNetworkReply* reply, std::uint64_t id,
                VNetworkReply::NetworkError error = VNetworkReply::NoError, const VString& text = VString());
    // A report ended the reply (or a slot stopped it): it is answered no more.
    void forget(VNetworkReply* reply, std::uint64_t id) {
        if (find(reply, id))
            exchanges.erase(reply);
    }

    VOAIFakeTransport& q;
    std::vector<Route> routes;
    std::optional<VOAIFakeResponse> fallback;
    VOAIFakeResponse notFound; // the default fallback of the request being started
    std::vector<VOAIFakeRequest> requests;
    std::map<VNetworkReply*, Exchange> exchanges;
    std::uint64_t nextId = 1;
};

const VOAIFakeResponse& VOAIFakeTransportPrivate::answerFor(const VByteArray& method, const VString& path) {
    // Routes added later take precedence; each serves its responses in turn, then its last.
    const auto route =
        std::find_if(routes.rbegin(), routes.rend(), [&](const Route& r) { return r.matches(method, path); });
    if (route != routes.rend()) {
        const std::size_t at = std::min(route->served++, route->responses.size() - 1);
        return route->responses[at];
    }
    if (fallback)
        return *fallback;
    notFound = VOAIFakeResponse::text(404, VString("No canned response for ") + VString::fromLatin1(method) +
                                               VString(u" ") + path);
    return notFound;
}

VOAIFakeTransportPrivate::Exchange* VOAIFakeTransportPrivate::find(VNetworkReply* reply, std::uint64_t id) {
    const auto it = exchanges.find(reply);
    return it != exchanges.end() && it->second.id == id ? &it->second : nullptr;
}

void VOAIFakeTransportPrivate::later(Exchange& exchange, VNetworkReply* reply,
                                     std::chrono::milliseconds delay,
                                     void (VOAIFakeTransportPrivate::*step)(VNetworkReply*, std::uint64_t)) {
    std::weak_ptr<VOAIFakeTransport> weak = q.weak_from_this();
    const std::uint64_t id = exchange.id;
    exchange.timer = exchange.loop->startTimer(delay, [weak, reply, id, step] {
        if (auto self = weak.lock()) {
            if (Exchange* e = self->d->find(reply, id))
                e->timer = 0;
            (self->d.get()->*step)(reply, id);
        }
    });
}

void VOAIFakeTransportPrivate::finish(VNetworkReply* reply, std::uint64_t id,
                                      VNetworkReply::NetworkError error, const VString& text) {
    if (!find(reply, id))
        return;
    exchanges.erase(reply);
    VOAIFakeTransport::finish(*reply, error, text);
}

void VOAIFakeTransportPrivate::serve(VNetworkReply* reply, std::uint64_t id) {
    Exchange* exchange = find(reply, id);
    if (!exchange)
        return;
    const VOAIFakeResponse& response = exchange->response;
    if (response.error != VNetworkReply::NoError) {
        const VNetworkReply::NetworkError error = response.error;
        const VString text = response.errorString;
        finish(reply, id, error, text);
        return;
    }
    std::int64_t bodySize = response.body.size();
    if (!response.bodyFile.isEmpty()) {
        exchange->bodyFile = std::make_unique<VFile>(response.bodyFile);
        if (!exchange->bodyFile->open(VIODevice::ReadOnly)) {
            finish(reply, id, VNetworkReply::UnknownNetworkError,
                   "The fake transport cannot read the body file \"" + response.bodyFile + "\"");
            return;
        }
        bodySize = exchange->bodyFile->size();
    }
    if (exchange->requestBodySize > 0 &&
        !VOAIFakeTransport::reportUpload(*reply, exchange->requestBodySize, exchange->requestBodySize)) {
        forget(reply, id);
        return;
    }
    VHttpHeaders headers = response.headers;
    if (!headers.contains("content-length") && reply->verb() != "HEAD")
        headers.append("content-length", VByteArray::number(bodySize));
    if (!VOAIFakeTransport::reportHead(*reply, response.status, headers)) {
        forget(reply, id);
        return;
    }
    sendBody(reply, id);
}

void VOAIFakeTransportPrivate::sendBody(VNetworkReply* reply, std::uint64_t id) {
    Exchange* exchange = find(reply, id);
    if (!exchange)
        return;
    while (reply->verb() != "HEAD") {
        if (VOAIFakeTransport::isReadBufferFull(*reply)) {
            exchange->waitsForReader = true; // resume() goes on
            return;
        }
        const VByteArray piece = exchange->bodyFile ? exchange->bodyFile->read(kPiece)
                                                    : exchange->response.body.mid(exchange->sent, kPiece);
        if (piece.isEmpty())
            break;
        exchange->sent += piece.size();
        if (!VOAIFakeTransport::reportBody(*reply, piece.view())) {
            forget(reply, id);
            return;
        }
        if (!(exchange = find(reply, id)))
            return;
    }
    finish(reply, id);
}

VOAIFakeResponse VOAIFakeResponse::json(int status, const VByteArray& json) {
    VOAIFakeResponse response;
    response.status = status;
    response.body = json;
    response.headers.append("Content-Type", "application/json");
    return response;
}

VOAIFakeResponse VOAIFakeResponse::text(int status, const VString& text) {
    VOAIFakeResponse response;
    response.status = status;
    if (!text.isEmpty()) {
        response.body = text.toUtf8();
        response.headers.append("Content-Type", "text/plain; charset=utf-8");
    }
    return response;
}

VOAIFakeResponse VOAIFakeResponse::file(int status, const VString& path, const VByteArray& contentType) {
    VOAIFakeResponse response;
    response.status = status;
    response.bodyFile = path;
    response.headers.append("Content-Type", contentType);
    return response;
}

VOAIFakeResponse VOAIFakeResponse::failure(VNetworkReply::NetworkError error, const VString& errorString) {
    VOAIFakeResponse response;
    response.error = error;
    response.errorString = errorString.isEmpty() ? VString("Fake transport error") : errorString;
    return response;
}

VOAIFakeResponse& VOAIFakeResponse::withHeader(VAnyStringView name, VAnyStringView value) {
    headers.append(name, value);
    return *this;
}

VOAIFakeResponse& VOAIFakeResponse::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

VOAIFakeTransport::VOAIFakeTransport() : d(std::make_unique<VOAIFakeTransportPrivate>(*this)) {}

VOAIFakeTransport::~VOAIFakeTransport() {
    // Managers let go of their transport only after ending its replies, so none is left here.
    for (auto& [reply, exchange] : d->exchanges)
        if (exchange.timer)
            exchange.loop->cancelTimer(exchange.timer);
}

void VOAIFakeTransport::installIn(VOAIBaseApi& api) {
    const std::shared_ptr<VOAIFakeTransport> self = weak_from_this().lock();
    if (!self) {
        vWarning("VOAIFakeTransport::installIn: the fake transport must be held by a std::shared_ptr");
        return;
    }
    if (VRestAccessManager* rest = api.restAccessManager())
        if (VNetworkAccessManager* manager = rest->networkAccessManager())
            manager->setTransport(self);
}

void VOAIFakeTransport::on(const VByteArray& method, const VString& path, VOAIFakeResponse response) {
    for (VOAIFakeTransportPrivate::Route& route : d->routes) {
        if (route.method == method && route.path == path) {
            route.responses.push_back(std::move(response));
            return;
        }
    }
    d->routes.push_back({method, path, {std::move(response)}});
}

void VOAIFakeTransport::setFallback(VOAIFakeResponse response) {
    d->fallback = std::move(response);
}

void VOAIFakeTransport::clearRoutes() {
    d->routes.clear();
}

const std::vector<VOAIFakeRequest>& VOAIFakeTransport::requests() const {
    return d->requests;
}

void VOAIFakeTransport::clearRequests() {
    d->requests.clear();
}

int VOAIFakeTransport::pendingReplies() const {
    return static_cast<int>(d->exchanges.size());
}

VNetworkReply* VOAIFakeTransport::start(VNetworkAccessManager& manager, const VNetworkRequest& request,
                                        const VByteArray& verb, const VNetworkRequestBody& body) {
    VNetworkReply* reply = makeReply(manager, request, verb);
    VOAIFakeRequest recorded{verb, request.url(), request.headers(), VByteArray()};
    if (body.kind == VNetworkRequestBody::MultiPart && body.multiPart)
        recorded.headers.replaceOrAppend(
            "content-type", body.multiPart->contentTypeFor(request.headers().value("content-type")));
    VString bodyError;
    const bool bodyRead = readBody(body, recorded.body, &bodyError);

    VOAIFakeTransportPrivate::Exchange& exchange = d->exchanges[reply];
    exchange.id = d->nextId++;
    exchange.loop = VEventLoop::current(); // the manager starts nothing without one
    exchange.requestBodySize = recorded.body.size();
    exchange.response = bodyRead ? d->answerFor(verb, recorded.path())
                                 : VOAIFakeResponse::failure(VNetworkReply::ContentReadError, bodyError);
    d->requests.push_back(std::move(recorded));

    // A request whose transfer timeout ends before the answer comes times out then.
    const std::chrono::milliseconds timeout = request.transferTimeout();
    if (timeout.count() > 0 && exchange.response.delay >= timeout)
        exchange.response =
            VOAIFakeResponse::failure(VNetworkReply::TimeoutError,
                                      VString("Operation timed out after %1 ms").arg(timeout.count()))
                .after(timeout);
    d->later(exchange, reply, exchange.response.delay, &VOAIFakeTransportPrivate::serve);
    return reply;
}

void VOAIFakeTransport::stop(VNetworkReply& reply) {
    const auto it = d->exchanges.find(&reply);
    if (it == d->exchanges.end())
        return;
    if (it->second.timer)
        it->second.loop->cancelTimer(it->second.timer);
    d->exchanges.erase(it);
}

void VOAIFakeTransport::resume(VNetworkReply& reply) {
    const auto it = d->exchanges.find(&reply);
    if (it == d->exchanges.end() || !it->second.waitsForReader || isReadBufferFull(reply))
        return;
    // Not from inside the reader's call: from the loop, as a server's bytes would come.
    it->second.waitsForReader = false;
    d->later(it->second, &reply, std::chrono::milliseconds(0), &VOAIFakeTransportPrivate::sendBody);
}

} // namespace VessaOpenApiCommon
