// A download saved as it arrives: each piece decoded and written at once; the file kept when all
// of it came, decoded and was written, removed otherwise.
#include "http/VOAIStreamedDownload_p.h"

#include <VessaCore/VLog.h>

namespace VessaOpenApiCommon::detail {

std::unique_ptr<VOAIStreamedDownload>
VOAIStreamedDownload::start(std::string_view disposition, const VString& mimeType,
                            std::string_view contentEncoding, const VString& workingDirectory,
                            VOAIHttpRequestWorker::DecodeOutcome& outcome) {
    // The bomb rule holds as for bodies held in memory: a file may take the disk as a body the memory.
    auto decoder = std::make_unique<VOAIContentDecoder>(contentEncoding, true);
    outcome = decoder->outcome();
    if (outcome != VOAIHttpRequestWorker::DecodedWhole)
        return nullptr;
    std::unique_ptr<VOAIDownloadFile> file = createDownloadFile(disposition, workingDirectory, {});
    if (!file)
        return nullptr;
    return std::unique_ptr<VOAIStreamedDownload>(
        new VOAIStreamedDownload(std::move(decoder), std::move(file), mimeType));
}

VOAIStreamedDownload::VOAIStreamedDownload(std::unique_ptr<VOAIContentDecoder> decoder,
                                           std::unique_ptr<VOAIDownloadFile> file, const VString& mimeType)
    : m_decoder(std::move(decoder)), m_file(std::move(file)), m_mimeType(mimeType) {}

VOAIStreamedDownload::~VOAIStreamedDownload() {
    discard();
}

bool VOAIStreamedDownload::write(std::string_view piece) {
    if (m_done || m_writeFailed)
        return false;
    return m_decoder->write(piece, [this](std::string_view bytes) { return save(bytes); });
}

bool VOAIStreamedDownload::save(std::string_view bytes) {
    m_writeFailed = m_file->file->write(bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
                    static_cast<std::int64_t>(bytes.size());
    return !m_writeFailed;
}

std::optional<VOAIHttpFileElement>
VOAIStreamedDownload::finish(VOAIHttpRequestWorker::DecodeOutcome& outcome) {
    outcome = m_decoder->finish([this](std::string_view bytes) { return save(bytes); });
    if (m_writeFailed)
        vWarning() << "Failed to write data to the file" << m_file->path;
    if (outcome != VOAIHttpRequestWorker::DecodedWhole || m_writeFailed) {
        discard();
        return std::nullopt;
    }
    m_file->file->close();
    m_done = true;
    return m_file->element(m_mimeType);
}

void VOAIStreamedDownload::discard() {
    if (m_done)
        return;
    m_done = true;
    m_file->file->remove();
}

} // namespace VessaOpenApiCommon::detail
