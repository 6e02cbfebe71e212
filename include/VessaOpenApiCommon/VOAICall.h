// VOAICall: the caller's handle to one call of a generated operation, for cancelling it while it is
// in flight. A cancelled call delivers its result once, as Cancelled, from the event loop (never
// from inside cancel()), and its reply is deleted as every finished reply is.
// Thread-safety: used in the thread of the API object that made the call. Copies refer to the same
// call; dropping a handle does not cancel.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VPointer.h>

class VNetworkReply;

namespace VessaOpenApiCommon {

class VOAI_EXPORT VOAICall {
public:
    // A handle to no call: cancel() does nothing.
    VOAICall() = default;
    explicit VOAICall(VNetworkReply* reply) : m_reply(reply) {}

    // True while the request is in flight.
    bool isActive() const;
    // Stops the exchange if it is in flight; nothing happens once it has finished, was cancelled
    // before, or never started.
    void cancel();

private:
    VPointer<VNetworkReply> m_reply;
};

} // namespace VessaOpenApiCommon
