/*
 * Gives callers access to a network reply whose data lives in a VNetworkReplyState, handed to the
 * constructor and owned from then on. Body bytes are consumed from its buffer at readOffset, and
 * after each read the transport is asked to resume, since a transfer may have paused for a full
 * buffer. A running reply can end early through abort() or the destructor, and both stop the
 * transport before they record the cancellation.
 */
#include <VessaNetwork/VNetworkReply.h>

#include <VessaNetwork/VNetworkAccessManager.h>

#include "VNetworkReplyState_p.h"

#include <algorithm>

const VMetaObject VNetworkReply::staticMetaObject{
    "VNetworkReply", &VObject::staticMetaObject, {}, &VNetworkReply::staticMetaCall};
void VNetworkReply::staticMetaCall(VObject*, VMetaObject::Call, int, void**) {}
V_OBJECT_IMPLEMENT(VNetworkReply, VObject)

VNetworkReply::VNetworkReply(VNetworkAccessManager* manager,
                             std::unique_ptr<Vessa::detail::VNetworkReplyState> state)
    : VObject(manager), d(std::move(state)) {
    // The state exists before its reply does, so its pointer back can only be set here.
    d->q = this;
}

VNetworkReply::~VNetworkReply() {
    // Raised first, so that whoever set destroyedFlag can tell that the reply is gone.
    if (d->destroyedFlag)
        *d->destroyedFlag = true;
    // Stop the exchange while the reply is still whole.
    if (d->state == Vessa::detail::VNetworkReplyState::State::Running) {
        if (d->transport)
            d->transport->stop(*this);
        d->end(OperationCanceledError, VString("Operation canceled"));
    }
}

VNetworkAccessManager* VNetworkReply::manager() const {
    return d->manager.data();
}
const VNetworkRequest& VNetworkReply::request() const {
    return d->request;
}
VByteArray VNetworkReply::verb() const {
    return d->verb;
}
VUrl VNetworkReply::url() const {
    return d->url;
}

bool VNetworkReply::isFinished() const {
    return d->state == Vessa::detail::VNetworkReplyState::State::Finished;
}
bool VNetworkReply::isRunning() const {
    return d->state == Vessa::detail::VNetworkReplyState::State::Running;
}

VNetworkReply::NetworkError VNetworkReply::error() const {
    return d->error;
}
VString VNetworkReply::errorString() const {
    return d->errorString;
}

int VNetworkReply::httpStatusCode() const {
    // Reads 0 while header lines are still arriving, even if a status is already stored.
    return d->headersComplete ? d->status : 0;
}
VByteArray VNetworkReply::httpReasonPhrase() const {
    return d->headersComplete ? d->reason : VByteArray();
}
VByteArray VNetworkReply::httpVersion() const {
    return d->headersComplete ? d->version : VByteArray();
}
std::ptrdiff_t VNetworkReply::rawHeaderPairsCount() const {
    return d->finalHeaders().size();
}
VHttpHeaders VNetworkReply::takeHeaders() {
    return d->takeFinalHeaders();
}
const VHttpHeaders& VNetworkReply::headers() const {
    return d->finalHeaders();
}
bool VNetworkReply::hasRawHeader(VAnyStringView name) const {
    return d->finalHeaders().contains(name);
}
VByteArray VNetworkReply::rawHeader(VAnyStringView name) const {
    return d->finalHeaders().combinedValue(name);
}

std::string_view VNetworkReply::lastRawHeader(std::string_view name) const {
    return d->lastFieldValue(name);
}

std::int64_t VNetworkReply::maxResponseSize() const {
    return d->maxResponseSize;
}

std::int64_t VNetworkReply::bytesAvailable() const {
    return d->available();
}

VByteArray VNetworkReply::readAll() {
    Vessa::detail::VNetworkReplyState& t = *d;
    VByteArray out;
    if (t.readOffset == 0) {
        out = VByteArray(std::move(t.buffer));
        // A moved-from string has unspecified contents; leftovers would count as unread bytes.
        t.buffer = std::string();
    } else {
        out = VByteArray(std::string_view(t.buffer).substr(t.readOffset));
        t.buffer.clear();
        t.readOffset = 0;
    }
    if (t.transport)
        t.transport->resume(*this);
    return out;
}

VByteArray VNetworkReply::read(std::int64_t maxSize) {
    Vessa::detail::VNetworkReplyState& t = *d;
    // With 10 bytes buffered and readOffset 4, read(100) returns 6 bytes and read(-1) none.
    const std::int64_t n = std::clamp<std::int64_t>(maxSize, 0, t.available());
    VByteArray out(std::string_view(t.buffer).substr(t.readOffset, static_cast<std::size_t>(n)));
    t.readOffset += static_cast<std::size_t>(n);
    if (t.readOffset == t.buffer.size()) {
        t.buffer.clear();
        t.readOffset = 0;
    } else if (t.readOffset > (1u << 16) && t.readOffset > t.buffer.size() / 2) {
        // Erasing shifts the unread tail, so it waits until over 65536 bytes, and more than half
        // the buffer, are consumed. At offset 70000 of 100000, 30000 bytes move; at 60000 nothing
        // does.
        t.buffer.erase(0, t.readOffset);
        t.readOffset = 0;
    }
    if (t.transport)
        t.transport->resume(*this);
    return out;
}

void VNetworkReply::setReadBufferSize(std::int64_t size) {
    d->readBufferSize = std::max<std::int64_t>(0, size);
    // A changed limit may leave room for a transfer paused under the old one.
    if (d->transport)
        d->transport->resume(*this);
}

std::int64_t VNetworkReply::readBufferSize() const {
    return d->readBufferSize;
}

void VNetworkReply::abort() {
    if (d->state != Vessa::detail::VNetworkReplyState::State::Running)
        return;
    if (d->transport)
        d->transport->stop(*this);
    // Kept last: nothing here touches the reply afterwards, should a slot delete it.
    d->finish(OperationCanceledError, VString("Operation canceled"));
}
