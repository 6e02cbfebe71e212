// Internal: one call of a generated operation in flight, from its first attempt to the delivery of
// its result — the request as built (sent again for a retry), the attempt running or the wait
// before the next one, the progress of the attempt, and the decoding and delivery of the response.
// VOAIOperation makes it; VOAICall is the caller's handle to it.
// Thread-safety: the thread of the API object.
#pragma once

#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAICall.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>
#include <VessaOpenApiCommon/VOAIOperation.h>
#include <VessaOpenApiCommon/VOAIResult.h>

#include "http/VOAIStreamedDownload_p.h"

#include <VessaCore/VByteArray.h>
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VSignal.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace VessaOpenApiCommon::detail {

class VOAICallRecord : public std::enable_shared_from_this<VOAICallRecord> {
public:
    VOAICallRecord(VOAIBaseApi& api, VString operation, void* finished, VOAIDeliver deliver,
                   const VObject* context, VSlotObjectPtr callback,
                   std::span<const VOAIResponseCase> responses);
    ~VOAICallRecord();
    VOAICallRecord(const VOAICallRecord&) = delete;
    VOAICallRecord& operator=(const VOAICallRecord&) = delete;

    const VString& operation() const { return m_operation; }
    // Delivers NotSent with the reason, from the event loop.
    void deliverNotSent(const VString& reason);
    // Sends the first attempt of the built request, with `multiPart` (when given) instead of `body`:
    // the call owns that body, and each attempt hands it to its reply, taking it back for the
    // next. False, with nothing sent, when the transport refuses it.
    bool send(VString method, VNetworkRequest request, VByteArray body, VHttpMultiPart* multiPart);

    bool isActive() const;
    void cancel();
    int attempts() const { return m_attempts; }

    // The progress of the attempts, passed on from their replies once someone listens (connecting
    // to every reply for nothing costs a call more than its progress is worth).
    VConnection onUploadProgress(const VObject* context, VOAICall::Progress progress);
    VConnection onDownloadProgress(const VObject* context, VOAICall::Progress progress);

private:
    bool sendAttempt();
    // A file case streams its body into the working directory as it arrives; any other case
    // keeps the body in memory as before.
    void headArrived(VNetworkReply& reply);
    void bodyArrived(VNetworkReply& reply);
    // The download cannot go on: the attempt stops, and delivers InvalidResponse.
    void stopDownload(VNetworkReply& reply, VOAIHttpRequestWorker::DecodeOutcome outcome);
    void forwardProgress(VNetworkReply& reply);
    void attemptFinished(VNetworkReply* reply);
    // The wait before another attempt after this reply, when the call is to be tried again.
    std::optional<std::chrono::milliseconds> retryWait(VNetworkReply& reply) const;
    // Every device of the multipart body back at the position it had when the call was first sent.
    bool rewindBody();
    void deliver(VOAIResponse& response, VOAIResponseContent& content) const;
    void deliverLater(VOAIResponse response, VOAIResponseContent content) const;
    // The response of a finished attempt: status, headers, the selected case's body decoded.
    void deliverResponse(VNetworkReply& reply);
    // The finished attempt's body: from response parsing, or from the download that saved it.
    struct ReceivedBody {
        VMap<VString, VOAIHttpFileElement> files;
        VOAIHttpRequestWorker::DecodeOutcome decoding = VOAIHttpRequestWorker::DecodedWhole;
        bool unsaved = false; // a download that could not be written
    };
    void takeBody(VNetworkReply& reply, const VOAIResponseCase* matched, VOAIResponse& response,
                  ReceivedBody& body);

    VPointer<VOAIBaseApi> m_api;
    VString m_operation;
    void* m_finished;
    VOAIDeliver m_deliver;
    bool m_hadContext;
    VOAIBaseApi::VOAICallerInfo m_info;
    std::vector<VOAIResponseCase> m_responses;

    VString m_method;
    VNetworkRequest m_request;
    VByteArray m_body;
    VPointer<VHttpMultiPart> m_multiPart;
    // Where each device of the multipart body started, for sending it again.
    std::vector<std::pair<VPointer<VIODevice>, std::int64_t>> m_deviceStarts;
    VOAIRetryPolicy m_policy;

    VSignal<std::int64_t, std::int64_t> m_uploadProgress;
    VSignal<std::int64_t, std::int64_t> m_downloadProgress;
    bool m_forwardUpload = false;
    bool m_forwardDownload = false;
    VConnection m_uploadForward;   // to the reply in flight
    VConnection m_downloadForward; // likewise

    // Whether a response case saves a file: then every attempt's reply bounds its read buffer
    // until its head tells the case.
    bool m_savesFile = false;
    std::unique_ptr<VOAIStreamedDownload> m_download;
    bool m_downloadStopped = false; // the call stopped the transfer: the download failed
    bool m_downloadUnsaved = false;
    VOAIHttpRequestWorker::DecodeOutcome m_downloadOutcome = VOAIHttpRequestWorker::DecodedWhole;

    VPointer<VNetworkReply> m_reply; // the attempt in flight
    int m_attempts = 0;
    std::chrono::steady_clock::time_point m_started;
    VEventLoop* m_loop = nullptr;
    VEventLoop::TimerId m_retryTimer = 0;
    bool m_delivered = false;
};

} // namespace VessaOpenApiCommon::detail
