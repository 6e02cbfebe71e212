#include <VessaNetwork/VNetworkAccessManager.h>

#include "VNetworkEngine.h"

using Body = detail::VNetworkTransfer::Body;

const VMetaObject VNetworkAccessManager::staticMetaObject{
    "VNetworkAccessManager", &VObject::staticMetaObject, {}, &VNetworkAccessManager::staticMetaCall};
void VNetworkAccessManager::staticMetaCall(VObject*, VMetaObject::Call, int, void**) {}
V_OBJECT_IMPLEMENT(VNetworkAccessManager, VObject)

VNetworkAccessManager::VNetworkAccessManager(VObject* parent)
    : VObject(parent), m_engine(std::make_shared<detail::VNetworkEngine>(this)) {}

VNetworkAccessManager::~VNetworkAccessManager() {
    // Before the child replies go: they must find their transfers already stopped.
    m_engine->shutdown();
}

VNetworkReply* VNetworkAccessManager::get(const VNetworkRequest& request) {
    return m_engine->start(request, "GET", Body::None, nullptr, nullptr, nullptr);
}

VNetworkReply* VNetworkAccessManager::head(const VNetworkRequest& request) {
    return m_engine->start(request, "HEAD", Body::None, nullptr, nullptr, nullptr);
}

VNetworkReply* VNetworkAccessManager::deleteResource(const VNetworkRequest& request) {
    return m_engine->start(request, "DELETE", Body::None, nullptr, nullptr, nullptr);
}

VNetworkReply* VNetworkAccessManager::post(const VNetworkRequest& request, const VByteArray& body) {
    return m_engine->start(request, "POST", Body::Bytes, &body, nullptr, nullptr);
}

VNetworkReply* VNetworkAccessManager::put(const VNetworkRequest& request, const VByteArray& body) {
    return m_engine->start(request, "PUT", Body::Bytes, &body, nullptr, nullptr);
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
    return m_engine->start(request, verb, Body::Bytes, &body, nullptr, nullptr);
}

VNetworkReply* VNetworkAccessManager::sendCustomRequest(const VNetworkRequest& request,
                                                        const VByteArray& verb, VHttpMultiPart* multiPart) {
    if (!multiPart)
        return m_engine->start(request, verb, Body::Bytes, nullptr, nullptr, nullptr);
    return m_engine->start(request, verb, Body::MultiPart, nullptr, nullptr, multiPart);
}

VNetworkReply* VNetworkAccessManager::sendCustomRequest(const VNetworkRequest& request,
                                                        const VByteArray& verb, VIODevice* body) {
    if (!body)
        return m_engine->start(request, verb, Body::Bytes, nullptr, nullptr, nullptr);
    return m_engine->start(request, verb, Body::Device, nullptr, body, nullptr);
}

int VNetworkAccessManager::maxRedirects() const {
    return m_engine->maxRedirects;
}
void VNetworkAccessManager::setMaxRedirects(int count) {
    m_engine->maxRedirects = std::max(0, count);
}
int VNetworkAccessManager::maxConnectionsPerHost() const {
    return m_engine->maxConnectionsPerHost;
}
void VNetworkAccessManager::setMaxConnectionsPerHost(int count) {
    m_engine->setMaxConnectionsPerHost(count);
}
VByteArray VNetworkAccessManager::proxy() const {
    return m_engine->proxy;
}
void VNetworkAccessManager::setProxy(const VByteArray& proxyUrl) {
    m_engine->proxy = proxyUrl;
}
std::int64_t VNetworkAccessManager::maxResponseSize() const {
    return m_engine->maxResponseSize;
}
void VNetworkAccessManager::setMaxResponseSize(std::int64_t bytes) {
    m_engine->maxResponseSize = std::max<std::int64_t>(0, bytes);
}
std::chrono::milliseconds VNetworkAccessManager::connectTimeout() const {
    return m_engine->connectTimeout;
}
void VNetworkAccessManager::setConnectTimeout(std::chrono::milliseconds timeout) {
    m_engine->connectTimeout = std::max(std::chrono::milliseconds(0), timeout);
}
std::chrono::milliseconds VNetworkAccessManager::idleTimeout() const {
    return m_engine->idleTimeout;
}
void VNetworkAccessManager::setIdleTimeout(std::chrono::milliseconds timeout) {
    m_engine->idleTimeout = std::max(std::chrono::milliseconds(0), timeout);
}
int VNetworkAccessManager::runningReplies() const {
    return m_engine->running();
}
