// Response parsing: content codings undone, the body saved as a downloaded file when the caller
// collects files, and the finished reply handed to the event loop for deletion.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "http/VOAIContentDecoder.h"
#include "http/VOAIDispositionFilename.h"
#include "http/VOAIInflate.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VLog.h>
#include <VessaCore/VUuid.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace VessaOpenApiCommon {

namespace {

// Numbered names ("report (1).pdf") tried before falling back to UUID names.
constexpr int kMaxNumberedNames = 999;
// UUIDs do not collide in practice; the bound only keeps a misbehaving file system from looping.
constexpr int kMaxUuidNames = 16;

// Codings are listed in the order they were applied, so they are undone from the last. The
// outcome is the first thing that went wrong, if anything did.
VByteArray decodeContent(VByteArray body, std::string_view contentEncoding, std::int64_t limit,
                         VOAIHttpRequestWorker::DecodeOutcome& outcome) {
    std::string_view codings = contentEncoding.substr(0, contentEncoding.find(';'));
    while (true) {
        const std::size_t comma = codings.rfind(',');
        const std::string_view coding =
            Vessa::asciiTrimmed(comma == std::string_view::npos ? codings : codings.substr(comma + 1));
        VOAIHttpRequestWorker::DecodeOutcome step = VOAIHttpRequestWorker::DecodedWhole;
        if (coding.empty() || Vessa::asciiEqualsIgnoreCase(coding, "identity")) {
            // nothing to undo
        } else if (Vessa::asciiEqualsIgnoreCase(coding, "gzip") ||
                   Vessa::asciiEqualsIgnoreCase(coding, "deflate")) {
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
        if (comma == std::string_view::npos)
            break;
        codings = codings.substr(0, comma);
    }
    return body;
}

VString mimeTypeOf(std::string_view contentType) {
    if (contentType.empty())
        return {};
    return VString::fromUtf8(contentType.substr(0, contentType.find(';'))).trimmed().toLower();
}

// The longest name of at most `maxBytes` bytes of UTF-8 made of the name's stem, cut at a
// character boundary, `suffix` and the name's extension: "report (1).pdf" from "report.pdf" and
// " (1)". An extension that would leave the stem too little room counts as part of the stem.
VString fittedName(const VString& name, const VString& suffix, std::size_t maxBytes) {
    const auto utf8Size = [](const VString& text) { return static_cast<std::size_t>(text.toUtf8().size()); };
    if (suffix.isEmpty() && utf8Size(name) <= maxBytes)
        return name;
    const std::size_t suffixBytes = utf8Size(suffix);
    VString stem = name;
    VString extension;
    // A name without an extension, or whose only dot leads it (".profile"), takes the suffix at
    // its end. Only the last extension counts ("a.tar (1).gz").
    if (const std::ptrdiff_t dot = name.lastIndexOf(u'.'); dot > 0) {
        extension = name.mid(dot);
        if (utf8Size(extension) + suffixBytes <= maxBytes / 2)
            stem = name.left(dot);
        else
            extension.clear();
    }
    const std::size_t budget = maxBytes - std::min(maxBytes, suffixBytes + utf8Size(extension));
    const std::u16string_view units = stem.view();
    std::size_t bytes = 0;
    std::size_t cut = 0;
    while (cut < units.size()) {
        const char16_t unit = units[cut];
        const bool pair = unit >= 0xD800 && unit < 0xDC00 && cut + 1 < units.size() &&
                          units[cut + 1] >= 0xDC00 && units[cut + 1] < 0xE000;
        const std::size_t size = unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
        if (bytes + size > budget)
            break;
        bytes += size;
        cut += pair ? 2 : 1;
    }
    return stem.left(static_cast<std::ptrdiff_t>(cut)) + suffix + extension;
}

// The longest file name the directory's file system takes, in bytes.
std::size_t maxNameBytes(const VString& directory) {
    const long max = ::pathconf(directory.toUtf8().constData(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : 255;
}

enum class CreateResult { Created, NameTaken, Failed, WriteFailed };

// The name is claimed only when nothing (file, directory, link) is there, atomically, so a file
// that existed before, or appeared meanwhile, is never truncated or followed. A file that could
// not be written whole is removed again.
CreateResult createExclusively(const VString& path, const VByteArray& data) {
    VFile file(path);
    if (!file.open(VIODevice::NewOnly))
        return file.error() == VFile::ExistsError ? CreateResult::NameTaken : CreateResult::Failed;
    const bool written = file.write(data) == data.size();
    file.close();
    if (written)
        return CreateResult::Created;
    file.remove();
    return CreateResult::WriteFailed;
}

// Saves the body under the chosen name or, when that name is taken on disk or in the map, under
// the first free numbered name, and records the element under the name used. A body that cannot
// be saved leaves the map as it was.
void saveDownload(const VByteArray& body, const VString& mimeType, std::string_view disposition,
                  const VString& workingDirectory, VMap<VString, VOAIHttpFileElement>& files) {
    const detail::DispositionFilename choice = detail::dispositionFilename(disposition);
    const VString wanted =
        choice.fileName.isEmpty() ? VUuid::createUuid().toString(VUuid::WithoutBraces) : choice.fileName;
    // An empty working directory is the current one, not the root.
    const VString directory = workingDirectory.isEmpty() ? VDir::currentPath() : workingDirectory;
    const VString prefix = directory + VDir::nativeSeparator();
    const std::size_t maxBytes = maxNameBytes(directory);

    VString name;
    VString path;
    CreateResult result = CreateResult::NameTaken;
    for (int attempt = 0; attempt <= kMaxNumberedNames + kMaxUuidNames; ++attempt) {
        if (attempt == 0)
            name = fittedName(wanted, VString(), maxBytes);
        else if (attempt <= kMaxNumberedNames)
            name = fittedName(wanted, VString(u" (") + VString::number(attempt) + VString(u")"), maxBytes);
        else
            name = VUuid::createUuid().toString(VUuid::WithoutBraces);
        // A name the map holds stands for a file the caller still has, even if it is gone from disk.
        if (files.contains(name))
            continue;
        path = prefix + name;
        result = createExclusively(path, body);
        if (result != CreateResult::NameTaken)
            break;
    }

    if (result != CreateResult::Created) {
        vWarning() << (result == CreateResult::WriteFailed ? "Failed to write data to the file"
                                                           : "Failed to create the file")
                   << path;
        return;
    }
    VOAIHttpFileElement element(path);
    element.setMimeType(mimeType);
    element.setTemporary(choice.temporary);
    files.insert_or_assign(name, std::move(element));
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
    // a name comes more than once, the last field wins.
    const std::string_view disposition = networkReply->lastRawHeader("content-disposition");
    const std::string_view contentType = networkReply->lastRawHeader("content-type");
    const std::string_view contentEncoding = networkReply->lastRawHeader("content-encoding");

    VByteArray body = networkReply->readAll();
    if (!contentEncoding.empty()) {
        body = decodeContent(std::move(body), contentEncoding, networkReply->maxResponseSize(), outcome);
        if (outcome != DecodedWhole && outcome != UnsupportedCoding) // that one has its own warning
            vWarning() << "Response body not decoded whole:" << decodeOutcomeText(outcome);
    }

    if (files) {
        // A multipart body is returned whole, never saved.
        const VString mimeType = mimeTypeOf(contentType);
        if (mimeType.view() != u"multipart/form-data")
            saveDownload(body, mimeType, disposition, workingDirectory, *files);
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
