// VOAICall: the caller's handle to one call of a generated operation, returned at once by the
// operation: for cancelling it while it is in flight, following its upload and download progress,
// and seeing how many attempts it took (VOAIBaseApi::setRetryPolicy). A cancelled call delivers
// its result once, as Cancelled, from the event loop (never from inside cancel()).
// Thread-safety: used in the thread of the API object that made the call. Copies refer to the same
// call; dropping a handle does not cancel.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VObject.h>
#include <VessaCore/VSignal.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace VessaOpenApiCommon {

namespace detail {
class VOAICallRecord;
}

class VOAI_EXPORT VOAICall {
public:
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    // A handle to no call: cancel() does nothing, attempts() is 0.
    VOAICall() = default;
    explicit VOAICall(std::shared_ptr<detail::VOAICallRecord> record) : m_record(std::move(record)) {}

    // True while the call is in flight: an attempt is running or a retry waits.
    bool isActive() const;
    // Stops the call if it is in flight (a retry that waits is not started); nothing happens once
    // it has delivered its result, was cancelled before, or never started.
    void cancel();
    // Attempts started so far: 1 for a call sent once.
    int attempts() const;

    // Progress of the attempt in flight, from the event loop: bytes of the request body sent and
    // its size, bytes of the response body received and its size (-1 while unknown). A retry
    // starts again from 0. With a context object the connection ends when it is destroyed.
    VConnection onUploadProgress(const VObject* context, Progress progress) const;
    VConnection onDownloadProgress(const VObject* context, Progress progress) const;

private:
    std::shared_ptr<detail::VOAICallRecord> m_record;
};

} // namespace VessaOpenApiCommon
