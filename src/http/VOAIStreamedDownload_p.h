// Internal: a response body saved into a file while it arrives, its content codings undone on the
// way, so that memory stays bounded whatever its size. The file is named as response parsing names
// downloads; a body that does not arrive, decode or save whole leaves no file behind.
// Thread-safety: one download per reply, in the reply's thread.
#pragma once

#include <VessaOpenApiCommon/VOAIHttpFileElement.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "VOAIContentDecoder_p.h"
#include "VOAIDownloadFile_p.h"

#include <VessaCore/VString.h>

#include <memory>
#include <optional>
#include <string_view>

namespace VessaOpenApiCommon::detail {

class VOAIStreamedDownload {
public:
    // The download of a response with these header values into `workingDirectory`. Null when a
    // content coding has no decoder (`outcome` UnsupportedCoding) or the file cannot be created
    // (after the warning; `outcome` DecodedWhole).
    static std::unique_ptr<VOAIStreamedDownload> start(std::string_view disposition, const VString& mimeType,
                                                       std::string_view contentEncoding,
                                                       const VString& workingDirectory,
                                                       VOAIHttpRequestWorker::DecodeOutcome& outcome);
    ~VOAIStreamedDownload();
    VOAIStreamedDownload(const VOAIStreamedDownload&) = delete;
    VOAIStreamedDownload& operator=(const VOAIStreamedDownload&) = delete;

    // Decodes the next piece of the body into the file. False once it does not decode or cannot
    // be written: the transfer should stop.
    bool write(std::string_view piece);
    // The end of the body. With everything decoded and written, the saved file's element; else
    // the file is removed and `outcome` (or writeFailed()) tells why.
    std::optional<VOAIHttpFileElement> finish(VOAIHttpRequestWorker::DecodeOutcome& outcome);
    // The transfer failed: the partial file is removed.
    void discard();
    bool writeFailed() const { return m_writeFailed; }
    // What became of the content codings so far.
    VOAIHttpRequestWorker::DecodeOutcome outcome() const { return m_decoder->outcome(); }

private:
    VOAIStreamedDownload(std::unique_ptr<VOAIContentDecoder> decoder, std::unique_ptr<VOAIDownloadFile> file,
                         const VString& mimeType);
    // Writes decoded bytes; false when the file does not take them.
    bool save(std::string_view bytes);

    std::unique_ptr<VOAIContentDecoder> m_decoder;
    std::unique_ptr<VOAIDownloadFile> m_file;
    VString m_mimeType;
    bool m_writeFailed = false;
    bool m_done = false;
};

} // namespace VessaOpenApiCommon::detail
