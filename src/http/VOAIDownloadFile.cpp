// Download files: the name chosen from the response, made to fit the file system and unique, and
// the file created exclusively.
#include "http/VOAIDownloadFile_p.h"

#include "http/VOAIDispositionFilename_p.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VLog.h>
#include <VessaCore/VUuid.h>

#include <unistd.h>

#include <algorithm>

namespace VessaOpenApiCommon::detail {

namespace {

// Numbered names ("report (1).pdf") tried before falling back to UUID names.
constexpr int kMaxNumberedNames = 999;
// UUIDs do not collide in practice; the bound only keeps a misbehaving file system from looping.
constexpr int kMaxUuidNames = 16;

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

} // namespace

VString mimeTypeOf(std::string_view contentType) {
    if (contentType.empty())
        return {};
    return VString::fromUtf8(contentType.substr(0, contentType.find(';'))).trimmed().toLower();
}

VOAIHttpFileElement VOAIDownloadFile::element(const VString& mimeType) const {
    VOAIHttpFileElement saved(path);
    saved.setMimeType(mimeType);
    saved.setTemporary(temporary);
    return saved;
}

std::unique_ptr<VOAIDownloadFile> createDownloadFile(std::string_view disposition,
                                                     const VString& workingDirectory,
                                                     const VMap<VString, VOAIHttpFileElement>& taken) {
    const DispositionFilename choice = dispositionFilename(disposition);
    const VString wanted =
        choice.fileName.isEmpty() ? VUuid::createUuid().toString(VUuid::WithoutBraces) : choice.fileName;
    // An empty working directory is the current one, not the root.
    const VString directory = workingDirectory.isEmpty() ? VDir::currentPath() : workingDirectory;
    const VString prefix = directory + VDir::nativeSeparator();
    const std::size_t maxBytes = maxNameBytes(directory);

    auto target = std::make_unique<VOAIDownloadFile>();
    target->temporary = choice.temporary;
    for (int attempt = 0; attempt <= kMaxNumberedNames + kMaxUuidNames; ++attempt) {
        if (attempt == 0)
            target->name = fittedName(wanted, VString(), maxBytes);
        else if (attempt <= kMaxNumberedNames)
            target->name =
                fittedName(wanted, VString(u" (") + VString::number(attempt) + VString(u")"), maxBytes);
        else
            target->name = VUuid::createUuid().toString(VUuid::WithoutBraces);
        // A name the map holds stands for a file the caller still has, even if it is gone from disk.
        if (taken.contains(target->name))
            continue;
        target->path = prefix + target->name;
        // The name is claimed only when nothing (file, directory, link) is there, atomically, so a
        // file that existed before, or appeared meanwhile, is never truncated or followed.
        target->file = std::make_unique<VFile>(target->path);
        if (target->file->open(VIODevice::NewOnly))
            return target;
        if (target->file->error() != VFile::ExistsError)
            break;
    }
    vWarning() << "Failed to create the file" << target->path;
    return nullptr;
}

} // namespace VessaOpenApiCommon::detail
