// Response parsing: content codings undone, the body saved as a downloaded file when the caller
// collects files, and the finished reply handed to the event loop for deletion.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "http/VOAIContentDecoder_p.h"
#include "http/VOAIDownloadFile_p.h"
#include "http/VOAIInflate_p.h"

#include <VessaCore/VLog.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <algorithm>
#include <string_view>

namespace VessaOpenApiCommon {

namespace {

// Codings are listed in the order they were applied, so they are undone from the last. The
// outcome is the first thing that went wrong, if anything did.
VByteArray decodeContent(VByteArray body, std::string_view contentEncoding, std::int64_t limit,
                         VOAIHttpRequestWorker::DecodeOutcome& outcome) {
    for (const std::string_view coding : detail::codingsToUndo(contentEncoding)) {
        VOAIHttpRequestWorker::DecodeOutcome step = VOAIHttpRequestWorker::DecodedWhole;
        if (Vessa::asciiEqualsIgnoreCase(coding, "gzip") || Vessa::asciiEqualsIgnoreCase(coding, "deflate")) {
            detail::Inflated inflated = detail::inflateBody(body.view(), {limit, true});
            body = std::move(inflated.data);
            step = inflated.outcome;
        } else if (std::unique_ptr<detail::VOAIDecodingStage> stage = detail::makeDecodingStage(coding)) {
            detail::Inflated decoded = detail::decodeInMemory(*stage, body.view(), {limit, true});
            body = std::move(decoded.data);
            step = decoded.outcome;
        } else {
            vWarning() << "Unsupported Content-Encoding:" << VByteArray(coding);
            step = VOAIHttpRequestWorker::UnsupportedCoding;
        }
        if (outcome == VOAIHttpRequestWorker::DecodedWhole)
            outcome = step;
    }
    return body;
}

// Saves the body into a new download file and records the element under the name used. A body
// that cannot be saved leaves the map as it was.
void saveDownload(const VByteArray& body, const VString& mimeType, std::string_view disposition,
                  const VString& workingDirectory, VMap<VString, VOAIHttpFileElement>& files) {
    const std::unique_ptr<detail::VOAIDownloadFile> target =
        detail::createDownloadFile(disposition, workingDirectory, files);
    if (!target)
        return;
    const bool written = target->file->write(body) == body.size();
    target->file->close();
    if (!written) {
        target->file->remove();
        vWarning() << "Failed to write data to the file" << target->path;
        return;
    }
    files.insert_or_assign(target->name, target->element(mimeType));
}

} // namespace

VByteArray VOAIHttpRequestWorker::parseResponse(const VRestReply& reply, const VString& workingDirectory,
                                                VMap<VString, VOAIHttpFileElement>* files) {
    DecodeOutcome outcome = DecodedWhole;
    return parseResponse(reply, workingDirectory, files, outcome);
}

VByteArray VOAIHttpRequestWorker::parseResponse(const VRestReply& reply, const VString& workingDirectory,
                                                VMap<VString, VOAIHttpFileElement>* files,
                                                DecodeOutcome& outcome) {
    outcome = DecodedWhole;
    VNetworkReply* networkReply = reply.networkReply();
    if (!networkReply)
        return {};

    // Views into the reply's header lines, which stay as they are until the reply is deleted. Where
    // a name comes more than once, the last field wins. Each lookup reads the whole head, so the
    // fields that only a saved file needs are looked up for one.
    const std::string_view contentEncoding = networkReply->lastRawHeader("content-encoding");

    VByteArray body = networkReply->readAll();
    if (!contentEncoding.empty()) {
        body = decodeContent(std::move(body), contentEncoding, networkReply->maxResponseSize(), outcome);
        if (outcome != DecodedWhole && outcome != UnsupportedCoding) // that one has its own warning
            vWarning() << "Response body not decoded whole:" << decodeOutcomeText(outcome);
    }

    if (files) {
        // A multipart body is returned whole, never saved.
        const VString mimeType = detail::mimeTypeOf(networkReply->lastRawHeader("content-type"));
        if (mimeType.view() != u"multipart/form-data")
            saveDownload(body, mimeType, networkReply->lastRawHeader("content-disposition"), workingDirectory,
                         *files);
    }

    networkReply->deleteLater();
    return body;
}

const char* VOAIHttpRequestWorker::decodeOutcomeText(DecodeOutcome outcome) {
    switch (outcome) {
    case DecodedWhole:
        return "decoded whole";
    case Truncated:
        return "truncated";
    case Corrupt:
        return "corrupt";
    case OverLimit:
        return "over the size limit";
    case OutOfMemory:
        return "out of memory";
    case UnsupportedCoding:
        return "an unsupported content coding";
    }
    return "";
}

VOAIHttpFileElement VOAIHttpRequestWorker::getHttpFileElement(const VMap<VString, VOAIHttpFileElement>& files,
                                                              const VString& name) {
    if (files.empty())
        return {};
    if (name.isEmpty())
        return files.begin()->second;
    const auto it = files.find(name);
    return it == files.end() ? VOAIHttpFileElement() : it->second;
}

} // namespace VessaOpenApiCommon
