/*
 * Turns each request call into a reply by way of an exchangeable transport. The verb methods
 * choose a verb and a body kind and end up in start(), which hands both to the current transport,
 * or returns a reply that has already ended when no exchange can run. The private object holds the
 * running replies, the limits and the transport. Replacing the transport and destroying the
 * manager both walk the running replies: the first aborts those of the old transport, the second
 * ends them all without a signal.
 */
#include <VessaNetwork/VNetworkAccessManager.h>

#include "VNetworkAccessManager_p.h"
#include "VNetworkEngine_p.h"
#include "VNetworkReplyState_p.h"

#include <VessaCore/VEventLoop.h>

#include <algorithm>
#include <vector>

using Body = VNetworkRequestBody;

const VMetaObject VNetworkAccessManager::staticMetaObject{
    "VNetworkAccessManager", &VObject::staticMetaObject, {}, &VNetworkAccessManager::staticMetaCall};
void VNetworkAccessManager::staticMetaCall(VObject*, VMetaObject::Call, int, void**) {}
V_OBJECT_IMPLEMENT(VNetworkAccessManager, VObject)

namespace {

// Ends every running reply of the manager without a signal, stopping its exchange.
void endRunning(Vessa::detail::VNetworkAccessManagerPrivate& d) {
    // Reads the head of the list afresh each round, so the loop relies on end() unlinking the
    // reply. A saved next pointer could dangle if stopping one reply removed another.
    while (Vessa::detail::VNetworkReplyState* s = d.running) {
        if (s->transport)
            s->transport->stop(*s->q);
        s->end(VNetworkReply::OperationCanceledError,
               VString("Operation canceled: the network access manager was destroyed"));
    }
}

} // namespace

VNetworkAccessManager::VNetworkAccessManager(VObject* parent)
    : VObject(parent), d(std::make_unique<Vessa::detail::VNetworkAccessManagerPrivate>()) {
    // This constructor and setTransport() both store a non-null transport, which lets start() call
    // it without a check.
    d->transport = std::make_shared<Vessa::detail::VNetworkEngine>();
}

VNetworkAccessManager::~VNetworkAccessManager() {
    // Before the child replies go: they must find their exchanges already stopped.
    d->shuttingDown = true;
    // The flag is already set, so a start() reached from here returns an ended reply instead of
    // adding to the list being emptied. d is destroyed before the VObject base, so no reply may
    // still be running after this body.
    endRunning(*d);
}

VNetworkReply* VNetworkAccessManager::start(const VNetworkRequest& request, const VByteArray& verb,
                                            VNetworkRequestBody body) {
    // Every transport reports from the event loop: without one, or while the manager goes away,
    // the reply ends at once and emits nothing.
    const bool noLoop = !VEventLoop::current();
    if (d->shuttingDown || noLoop) {
        // The null transport tells that no exchange belongs to this reply. It ends before the
        // caller can connect a slot, so the caller has to look at its error.
        VNetworkReply* reply = Vessa::detail::VNetworkReplyState::makeReply(
            std::make_unique<Vessa::detail::VNetworkReplyState>(), *this, nullptr, request, verb);
        Vessa::detail::VNetworkReplyState::of(*reply).end(
            noLoop ? VNetworkReply::UnknownNetworkError : VNetworkReply::OperationCanceledError,
            noLoop ? VString("No event loop runs in this thread; create a VEventLoop before sending requests")
                   : VString("Operation canceled: the network access manager was destroyed"));
        return reply;
    }
    // Keeps the transport while it starts the exchange, even if a slot replaced it meanwhile.
    const std::shared_ptr<VNetworkTransport> transport = d->transport;
    return transport->start(*this, request, verb, body);
}

void VNetworkAccessManager::setTransport(std::shared_ptr<VNetworkTransport> transport) {
    if (!transport)
        transport = std::make_shared<Vessa::detail::VNetworkEngine>();
    // Setting the current transport again leaves its replies running. A null argument does not end
    // here: it has just become a new engine, so passing null aborts running replies even if the
    // old transport was a default engine too.
    if (transport == d->transport)
        return;
    // The replies to abort are collected first: an abort's slots may start or end others.
    std::vector<VPointer<VNetworkReply>> replies;
    for (Vessa::detail::VNetworkReplyState* s = d->running; s; s = s->nextRunning)
        replies.emplace_back(s->q);
    // The new transport is in place before the aborts, so a request sent from a slot goes to it.
    // The local pointer keeps the old one alive, so the address compared below cannot pass to
    // another object meanwhile.
    const std::shared_ptr<VNetworkTransport> old = std::exchange(d->transport, std::move(transport));
    for (const VPointer<VNetworkReply>& reply : replies) {
        VNetworkReply* r = reply.data();
        // A slot of an earlier abort may have deleted this reply, which leaves the pointer null.
        if (r && Vessa::detail::VNetworkReplyState::of(*r).transport == old.get())
            r->abort();
    }
}

std::shared_ptr<VNetworkTransport> VNetworkAccessManager::transport() const {
    return d->transport;
}

VNetworkReply* VNetworkAccessManager::get(const VNetworkRequest& request) {
    return start(request, "GET", {});
}

VNetworkReply* VNetworkAccessManager::head(const VNetworkRequest& request) {
    return start(request, "HEAD", {});
}

VNetworkReply* VNetworkAccessManager::deleteResource(const VNetworkRequest& request) {
    return start(request, "DELETE", {});
}

VNetworkReply* VNetworkAccessManager::post(const VNetworkRequest& request, const VByteArray& body) {
    return start(request, "POST", {Body::Bytes, body});
}

VNetworkReply* VNetworkAccessManager::put(const VNetworkRequest& request, const VByteArray& body) {
    return start(request, "PUT", {Body::Bytes, body});
}

VNetworkReply* VNetworkAccessManager::post(const VNetworkRequest& request, VHttpMultiPart* multiPart) {
    return sendCustomRequest(request, "POST", multiPart);
}

VNetworkReply* VNetworkAccessManager::put(const VNetworkRequest& request, VHttpMultiPart* multiPart) {
    return sendCustomRequest(request, "PUT", multiPart);
}

VNetworkReply* VNetworkAccessManager::post(const VNetworkRequest& request, VIODevice* body) {
    return sendCustomRequest(request, "POST", body);
}

VNetworkReply* VNetworkAccessManager::put(const VNetworkRequest& request, VIODevice* body) {
    return sendCustomRequest(request, "PUT", body);
}

VNetworkReply* VNetworkAccessManager::sendCustomRequest(const VNetworkRequest& request,
                                                        const VByteArray& verb, const VByteArray& body) {
    return start(request, verb, {Body::Bytes, body});
}

VNetworkReply* VNetworkAccessManager::sendCustomRequest(const VNetworkRequest& request,
                                                        const VByteArray& verb, VHttpMultiPart* multiPart) {
    // A null multipart is sent as empty bytes, so the transport does not get the MultiPart kind
    // with a null pointer. The device overload does the same.
    if (!multiPart)
        return start(request, verb, {Body::Bytes, {}});
    return start(request, verb, {Body::MultiPart, {}, nullptr, multiPart});
}

VNetworkReply* VNetworkAccessManager::sendCustomRequest(const VNetworkRequest& request,
                                                        const VByteArray& verb, VIODevice* body) {
    if (!body)
        return start(request, verb, {Body::Bytes, {}});
    return start(request, verb, {Body::Device, {}, body});
}

int VNetworkAccessManager::maxRedirects() const {
    return d->maxRedirects;
}
void VNetworkAccessManager::setMaxRedirects(int count) {
    // Negative counts are stored as 0, so -5 becomes 0 and code reading the limit need not handle
    // negatives. The other numeric limits and the timeouts are clamped the same way.
    d->maxRedirects = std::max(0, count);
}
int VNetworkAccessManager::maxConnectionsPerHost() const {
    return d->maxConnectionsPerHost;
}
void VNetworkAccessManager::setMaxConnectionsPerHost(int count) {
    d->maxConnectionsPerHost = std::max(0, count);
}
VByteArray VNetworkAccessManager::proxy() const {
    return d->proxy;
}
void VNetworkAccessManager::setProxy(const VByteArray& proxyUrl) {
    d->proxy = proxyUrl;
}
std::int64_t VNetworkAccessManager::maxResponseSize() const {
    return d->maxResponseSize;
}
void VNetworkAccessManager::setMaxResponseSize(std::int64_t bytes) {
    // The template argument is spelled out because the literal 0 is an int and std::max needs both
    // arguments to be of one type.
    d->maxResponseSize = std::max<std::int64_t>(0, bytes);
}
std::chrono::milliseconds VNetworkAccessManager::connectTimeout() const {
    return d->connectTimeout;
}
void VNetworkAccessManager::setConnectTimeout(std::chrono::milliseconds timeout) {
    d->connectTimeout = std::max(std::chrono::milliseconds(0), timeout);
}
std::chrono::milliseconds VNetworkAccessManager::idleTimeout() const {
    return d->idleTimeout;
}
void VNetworkAccessManager::setIdleTimeout(std::chrono::milliseconds timeout) {
    d->idleTimeout = std::max(std::chrono::milliseconds(0), timeout);
}
int VNetworkAccessManager::runningReplies() const {
    return d->runningCount;
}
