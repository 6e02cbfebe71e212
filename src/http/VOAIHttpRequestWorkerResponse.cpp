// Response parsing: content codings undone, the body saved as a downloaded file when the caller
// collects files, and the finished reply handed to the event loop for deletion.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "http/VOAIDispositionFilename.h"
#include "http/VOAIInflate.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VLog.h>
#include <VessaCore/VUuid.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <string_view>

namespace VessaOpenApiCommon {

namespace {

// Numbered names ("report (1).pdf") tried before falling back to UUID names.
constexpr int kMaxNumberedNames = 999;
// UUIDs do not collide in practice; the bound only keeps a misbehaving file system from looping.
constexpr int kMaxUuidNames = 16;

// Codings are listed in the order they were applied, so they are undone from the last.
VByteArray decodeContent(VByteArray body, std::string_view contentEncoding) {
    std::string_view codings = contentEncoding.substr(0, contentEncoding.find(';'));
    while (true) {
        const std::size_t comma = codings.rfind(',');
        const std::string_view coding =
            Vessa::asciiTrimmed(comma == std::string_view::npos ? codings : codings.substr(comma + 1));
        if (coding.empty() || Vessa::asciiEqualsIgnoreCase(coding, "identity")) {
            // nothing to undo
        } else if (Vessa::asciiEqualsIgnoreCase(coding, "gzip") ||
                   Vessa::asciiEqualsIgnoreCase(coding, "deflate")) {
            body = detail::inflateData(body.view());
        } else {
            vWarning() << "Unsupported Content-Encoding:" << VByteArray(coding);
        }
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

// "report.pdf" -> "report (n).pdf"; a name without an extension, or one whose only dot leads it
// (".profile"), takes the number at its end. Only the last extension counts ("a.tar (1).gz").
VString numberedName(const VString& name, int n) {
    const VString number = VString(u" (") + VString::number(n) + VString(u")");
    const std::ptrdiff_t dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

enum class CreateResult { Created, NameTaken, Failed };

// The name is claimed only when nothing (file, directory, link) is there, atomically, so a file
// that existed before, or appeared meanwhile, is never truncated or followed.
CreateResult createExclusively(const VString& path, const VByteArray& data, bool& writeFailed) {
    VFile file(path);
    if (!file.open(VIODevice::NewOnly))
        return file.error() == VFile::ExistsError ? CreateResult::NameTaken : CreateResult::Failed;
    writeFailed = file.write(data) != data.size();
    file.close();
    return CreateResult::Created;
}

// Saves the body under the chosen name or, when that name is taken on disk or in the map, under
// the first free numbered name, and records the element under the name used.
void saveDownload(const VByteArray& body, const VString& mimeType, std::string_view disposition,
                  const VString& workingDirectory, VMap<VString, VOAIHttpFileElement>& files) {
    const detail::DispositionFilename choice = detail::dispositionFilename(disposition);
    const VString wanted =
        choice.fileName.isEmpty() ? VUuid::createUuid().toString(VUuid::WithoutBraces) : choice.fileName;
    const VString directory = workingDirectory + VDir::nativeSeparator();

    VString name;
    VString path;
    CreateResult result = CreateResult::NameTaken;
    bool writeFailed = false;
    for (int attempt = 0; attempt <= kMaxNumberedNames + kMaxUuidNames; ++attempt) {
        if (attempt == 0)
            name = wanted;
        else if (attempt <= kMaxNumberedNames)
            name = numberedName(wanted, attempt);
        else
            name = VUuid::createUuid().toString(VUuid::WithoutBraces);
        // A name the map holds stands for a file the caller still has, even if it is gone from disk.
        if (files.contains(name))
            continue;
        path = directory + name;
        result = createExclusively(path, body, writeFailed);
        if (result != CreateResult::NameTaken)
            break;
    }

    // The same messages the file element gives when it cannot save.
    if (result != CreateResult::Created)
        vDebug() << "Failed to create the file" << path;
    else if (writeFailed)
        vDebug() << "Failed to write data to the file" << path;

    VOAIHttpFileElement element(path);
    element.setMimeType(mimeType);
    // A temporary element removes the file at its path; when every name was taken, that path
    // belongs to someone else's file, which must stay.
    element.setTemporary(choice.temporary && result != CreateResult::NameTaken);
    files.insert_or_assign(name, std::move(element));
}

} // namespace

VByteArray VOAIHttpRequestWorker::parseResponse(const VRestReply& reply, const VString& workingDirectory,
                                                VMap<VString, VOAIHttpFileElement>* files) {
    VNetworkReply* networkReply = reply.networkReply();
    if (!networkReply)
        return {};

    // Views into the reply's header lines, which stay as they are until the reply is deleted. Where
    // a name comes more than once, the last field wins.
    const std::string_view disposition = networkReply->lastRawHeader("content-disposition");
    const std::string_view contentType = networkReply->lastRawHeader("content-type");
    const std::string_view contentEncoding = networkReply->lastRawHeader("content-encoding");

    VByteArray body = networkReply->readAll();
    if (!contentEncoding.empty())
        body = decodeContent(std::move(body), contentEncoding);

    if (files) {
        // A multipart body is returned whole, never saved.
        const VString mimeType = mimeTypeOf(contentType);
        if (mimeType.view() != u"multipart/form-data")
            saveDownload(body, mimeType, disposition, workingDirectory, *files);
    }

    networkReply->deleteLater();
    return body;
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
