// One call in flight: its attempts (retried as the API object's policy says), their progress, and
// the decoding and delivery of the response that ends the call.
#include <VessaOpenApiCommon/VOAICall.h>

#include "api/VOAIBaseApi_p.h"
#include "api/VOAICallRecord_p.h"

#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VDateTime.h>
#include <VessaCore/VLog.h>
#include <VessaNetwork/VRestReply.h>

#include <algorithm>
#include <random>

namespace VessaOpenApiCommon {

namespace detail {

namespace {

// Bytes of a download waiting to be written at most; the transfer waits while they do.
constexpr std::int64_t kDownloadBuffer = 1 << 20;

// The random part of a backoff, in [0, 1).
double jitter() {
    thread_local std::minstd_rand engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

} // namespace

VOAICallRecord::VOAICallRecord(VOAIBaseApi& api, VString operation, void* finished, VOAIDeliver deliver,
                               const VObject* context, VSlotObjectPtr callback,
                               std::span<const VOAIResponseCase> responses)
    : m_api(&api), m_operation(std::move(operation)), m_finished(finished), m_deliver(deliver),
      m_hadContext(context != nullptr), m_responses(responses.begin(), responses.end()) {
    m_info.context = const_cast<VObject*>(context);
    m_info.callback = std::move(callback);
    for (const VOAIResponseCase& response : m_responses)
        m_savesFile = m_savesFile || response.format == VOAIBodyFormat::File;
}

VOAICallRecord::~VOAICallRecord() {
    // A multipart body between attempts is the call's; one that went with a reply is the reply's.
    if (VHttpMultiPart* multiPart = m_multiPart.data(); multiPart && !multiPart->parent())
        delete multiPart;
}

void VOAICallRecord::deliver(VOAIResponse& response, VOAIResponseContent& content) const {
    if (!m_api)
        return;
    // The caller's callable, unless it came with a context object that is gone since.
    const VSlotObjectPtr callback =
        !m_info.callback || (m_hadContext && !m_info.context) ? VSlotObjectPtr() : m_info.callback;
    response.attempts = m_attempts;
    m_deliver(m_finished, std::move(response), content, callback, m_operation);
}

void VOAICallRecord::deliverLater(VOAIResponse response, VOAIResponseContent content) const {
    // From the event loop: never inside the call that started or cancelled the request.
    VEventLoop* loop = VEventLoop::current();
    std::shared_ptr<const VOAICallRecord> self = shared_from_this();
    if (!loop) {
        deliver(response, content);
        return;
    }
    loop->post([self, response = std::move(response), content = std::move(content)]() mutable {
        self->deliver(response, content);
    });
}

void VOAICallRecord::deliverNotSent(const VString& reason) {
    m_delivered = true;
    VOAIResponse response;
    response.outcome = VOAIResponse::NotSent;
    response.errorString = m_operation + ": the request could not be sent: " + reason;
    deliverLater(std::move(response), VOAIResponseContent());
}

bool VOAICallRecord::send(VString method, VNetworkRequest request, VByteArray body,
                          VHttpMultiPart* multiPart) {
    m_method = std::move(method);
    m_request = std::move(request);
    m_body = std::move(body);
    m_policy = m_api->retryPolicy();
    if (multiPart) {
        m_multiPart = multiPart;
        for (const VHttpPart& part : multiPart->parts())
            if (VIODevice* device = part.bodyDevice())
                m_deviceStarts.emplace_back(device, device->isSequential() ? -1 : device->pos());
    }
    m_started = std::chrono::steady_clock::now();
    m_loop = VEventLoop::current();
    return sendAttempt();
}

bool VOAICallRecord::sendAttempt() {
    VOAIBaseApi* api = m_api.data();
    if (!api)
        return false;
    VHttpMultiPart* multiPart = m_multiPart.data();
    VNetworkReply* reply = sendRequest(*api->restAccessManager(), m_method, m_request, m_body, multiPart);
    if (!reply)
        return false;
    // A multipart body goes with the reply, which deletes it with itself unless the call takes it
    // back for another attempt.
    if (multiPart)
        multiPart->setParent(reply);
    ++m_attempts;
    m_reply = reply;
    api->setCallerInfo(reply, m_info);
    std::shared_ptr<VOAICallRecord> self = shared_from_this();
    m_uploadForward.disconnect(); // from the attempt before
    m_downloadForward.disconnect();
    forwardProgress(*reply);
    if (m_savesFile) {
        // Half the size limit at most: a piece of the body may arrive beside what waits, and the
        // two together must stay under it.
        const std::int64_t limit = reply->maxResponseSize();
        reply->setReadBufferSize(limit > 0 ? std::clamp<std::int64_t>(limit / 2, 1, kDownloadBuffer)
                                           : kDownloadBuffer);
        reply->metaDataChanged.connect(api, [this, reply] { headArrived(*reply); });
        reply->readyRead.connect(api, [this, reply] { bodyArrived(*reply); });
    }
    reply->finished.connect(api, [self, reply] { self->attemptFinished(reply); });
    return true;
}

void VOAICallRecord::headArrived(VNetworkReply& reply) {
    const VOAIResponseCase* matched = matchResponse(m_responses, reply.httpStatusCode());
    const VString mimeType = mimeTypeOf(reply.lastRawHeader("content-type"));
    // A multipart body is never saved; it stays in memory as response parsing has it.
    if (!matched || matched->format != VOAIBodyFormat::File || mimeType.view() == u"multipart/form-data") {
        reply.setReadBufferSize(0);
        return;
    }
    VOAIHttpRequestWorker::DecodeOutcome outcome = VOAIHttpRequestWorker::DecodedWhole;
    m_download = VOAIStreamedDownload::start(reply.lastRawHeader("content-disposition"), mimeType,
                                             reply.lastRawHeader("content-encoding"),
                                             m_api->workingDirectory(), outcome);
    if (!m_download) {
        m_downloadUnsaved = outcome == VOAIHttpRequestWorker::DecodedWhole; // the file could not be made
        stopDownload(reply, outcome);
    }
}

void VOAICallRecord::bodyArrived(VNetworkReply& reply) {
    if (!m_download)
        return;
    while (reply.bytesAvailable() > 0) {
        if (!m_download->write(reply.readAll().view())) {
            m_downloadUnsaved = m_download->writeFailed();
            stopDownload(reply, m_download->outcome());
            return;
        }
    }
}

void VOAICallRecord::stopDownload(VNetworkReply& reply, VOAIHttpRequestWorker::DecodeOutcome outcome) {
    m_downloadStopped = true;
    m_downloadOutcome = outcome;
    reply.abort();
}

void VOAICallRecord::forwardProgress(VNetworkReply& reply) {
    // The reply's signals end with it; the record outlives it (its finished slot holds the record).
    if (m_forwardUpload && !m_uploadForward.isConnected())
        m_uploadForward = reply.uploadProgress.connect(
            [this](std::int64_t sent, std::int64_t total) { m_uploadProgress.emit(sent, total); });
    if (m_forwardDownload && !m_downloadForward.isConnected())
        m_downloadForward = reply.downloadProgress.connect(
            [this](std::int64_t received, std::int64_t total) { m_downloadProgress.emit(received, total); });
}

VConnection VOAICallRecord::onUploadProgress(const VObject* context, VOAICall::Progress progress) {
    m_forwardUpload = true;
    if (VNetworkReply* reply = m_reply.data())
        forwardProgress(*reply);
    return context ? m_uploadProgress.connect(context, std::move(progress))
                   : m_uploadProgress.connect(std::move(progress));
}

VConnection VOAICallRecord::onDownloadProgress(const VObject* context, VOAICall::Progress progress) {
    m_forwardDownload = true;
    if (VNetworkReply* reply = m_reply.data())
        forwardProgress(*reply);
    return context ? m_downloadProgress.connect(context, std::move(progress))
                   : m_downloadProgress.connect(std::move(progress));
}

bool VOAICallRecord::isActive() const {
    return !m_delivered && (m_retryTimer != 0 || (m_reply && !m_reply->isFinished()));
}

void VOAICallRecord::cancel() {
    if (m_delivered)
        return;
    if (m_retryTimer) {
        m_loop->cancelTimer(m_retryTimer);
        m_retryTimer = 0;
        m_delivered = true;
        VOAIResponse response;
        response.outcome = VOAIResponse::Cancelled;
        response.networkError = VNetworkReply::OperationCanceledError;
        response.errorString = m_operation + ": cancelled";
        deliverLater(std::move(response), VOAIResponseContent());
        return;
    }
    if (VNetworkReply* reply = m_reply.data(); reply && !reply->isFinished())
        reply->abort();
}

bool VOAICallRecord::rewindBody() {
    for (auto& [device, start] : m_deviceStarts)
        if (!device || start < 0 || !device->seek(start))
            return false;
    return true;
}

std::optional<std::chrono::milliseconds> VOAICallRecord::retryWait(VNetworkReply& reply) const {
    const VNetworkReply::NetworkError error = reply.error();
    const int status = reply.httpStatusCode();
    if (m_attempts >= m_policy.maxAttempts || error == VNetworkReply::OperationCanceledError ||
        !m_policy.shouldRetry(m_method.toLatin1().view(), m_operation, error, status))
        return std::nullopt;
    std::optional<std::chrono::milliseconds> retryAfter;
    if (error == VNetworkReply::NoError && (status == 429 || status == 503))
        retryAfter = parseRetryAfter(reply.lastRawHeader("retry-after"), VDateTime::currentDateTimeUtc());
    const std::chrono::milliseconds wait = m_policy.waitBefore(m_attempts, retryAfter, jitter());
    if (m_policy.totalBudget.count() > 0 &&
        std::chrono::steady_clock::now() + wait > m_started + m_policy.totalBudget)
        return std::nullopt;
    return wait;
}

void VOAICallRecord::attemptFinished(VNetworkReply* reply) {
    VOAIBaseApi* api = m_api.data();
    if (!api || m_delivered)
        return;
    api->takeCallerInfo(reply); // the call keeps its own copy for the next attempt
    const std::optional<std::chrono::milliseconds> wait =
        m_downloadStopped ? std::nullopt : retryWait(*reply);
    if (!wait || !rewindBody()) {
        m_delivered = true;
        deliverResponse(*reply);
        return;
    }
    // Logged with the status or the transport's text, which shows no credential or query value.
    const VString failure = reply->error() == VNetworkReply::NoError
                                ? "HTTP " + VString::number(reply->httpStatusCode())
                                : reply->errorString();
    vMessage(VMsgType::Warning, m_operation + ": attempt " + VString::number(m_attempts) + " of " +
                                    VString::number(m_policy.maxAttempts) + " failed (" + failure +
                                    "); trying again in " + VString::number(wait->count()) + " ms");
    if (VHttpMultiPart* multiPart = m_multiPart.data())
        multiPart->setParent(nullptr); // kept for the next attempt
    m_download.reset();                // its partial file goes
    reply->deleteLater();
    std::shared_ptr<VOAICallRecord> self = shared_from_this();
    m_retryTimer = m_loop->startTimer(*wait, [self] {
        self->m_retryTimer = 0;
        if (!self->sendAttempt()) {
            self->m_delivered = true;
            self->deliverNotSent("the transport refused it");
        }
    });
}

void VOAICallRecord::takeBody(VNetworkReply& reply, const VOAIResponseCase* matched, VOAIResponse& response,
                              ReceivedBody& body) {
    if (!m_download && !m_downloadStopped) {
        const bool saveFile = matched && matched->format == VOAIBodyFormat::File;
        // The working directory only matters to a body saved as a file.
        response.body = VOAIHttpRequestWorker::parseResponse(VRestReply(&reply),
                                                             saveFile ? m_api->workingDirectory() : VString(),
                                                             saveFile ? &body.files : nullptr, body.decoding);
        return;
    }
    // The body went into its file as it arrived; a file not saved whole is removed.
    body.decoding = m_downloadOutcome;
    body.unsaved = m_downloadUnsaved;
    if (m_download && response.networkError == VNetworkReply::NoError) {
        if (std::optional<VOAIHttpFileElement> saved = m_download->finish(body.decoding))
            body.files.emplace(VString(), std::move(*saved));
        body.unsaved = m_download->writeFailed();
    }
    m_download.reset();
    reply.deleteLater();
}

void VOAICallRecord::deliverResponse(VNetworkReply& reply) {
    VOAIResponse response;
    response.networkError = reply.error();
    response.httpStatus = reply.httpStatusCode();
    const bool exchanged = response.networkError == VNetworkReply::NoError;
    const VOAIResponseCase* matched = exchanged ? matchResponse(m_responses, response.httpStatus) : nullptr;
    ReceivedBody body;
    takeBody(reply, matched, response, body);
    // Moved out once the body has been read by its fields (no copy of them).
    response.headers = reply.takeHeaders();
    // The reply is scheduled for deletion from here on.

    VOAIResponseContent content;
    const auto invalid = [&](const VString& what) {
        response.outcome = VOAIResponse::InvalidResponse;
        response.errorString = m_operation + ": the response body " + what + "HTTP " +
                               VString::number(response.httpStatus) + ")";
    };
    if (body.unsaved) {
        invalid("could not be saved in the working directory (");
    } else if (m_downloadStopped || (exchanged && body.decoding != VOAIHttpRequestWorker::DecodedWhole)) {
        // Not what the server sent: neither a value nor an error body is read from it, and a
        // download saved from it goes with the map (its name was new, so the file is ours).
        for (auto& [name, element] : body.files)
            element.setTemporary(true);
        invalid(VString("was not decoded whole (") + VOAIHttpRequestWorker::decodeOutcomeText(body.decoding) +
                ", ");
    } else if (response.networkError == VNetworkReply::OperationCanceledError) {
        response.outcome = VOAIResponse::Cancelled;
        response.errorString = m_operation + ": cancelled";
    } else if (!exchanged) {
        response.outcome = VOAIResponse::NetworkError;
        // The transport's text shows no credential and no query value.
        response.errorString = m_operation + ": " + reply.errorString();
    } else {
        const bool success = matched ? matched->slot == VOAIResponseCase::Value
                                     : response.httpStatus >= 200 && response.httpStatus < 300;
        response.outcome = success ? VOAIResponse::Succeeded : VOAIResponse::HttpError;
        if (!success)
            response.errorString = m_operation + ": HTTP " + VString::number(response.httpStatus);
        content.matched = matched;
        if (matched && matched->format == VOAIBodyFormat::Json)
            fromJsonText(response.body, content.json);
        if (matched && matched->format == VOAIBodyFormat::File && !body.files.empty())
            content.file = body.files.begin()->second;
    }

    if (response.outcome == VOAIResponse::Cancelled)
        deliverLater(std::move(response), std::move(content));
    else
        deliver(response, content);
}

} // namespace detail

bool VOAICall::isActive() const {
    return m_record && m_record->isActive();
}

void VOAICall::cancel() {
    if (m_record)
        m_record->cancel();
}

int VOAICall::attempts() const {
    return m_record ? m_record->attempts() : 0;
}

VConnection VOAICall::onUploadProgress(const VObject* context, Progress progress) const {
    return m_record ? m_record->onUploadProgress(context, std::move(progress)) : VConnection();
}

VConnection VOAICall::onDownloadProgress(const VObject* context, Progress progress) const {
    return m_record ? m_record->onDownloadProgress(context, std::move(progress)) : VConnection();
}

} // namespace VessaOpenApiCommon
