// Internal: the file a downloaded body goes into — its name from the Content-Disposition header
// (or a fresh UUID), made unique in the working directory and among the names a file map holds,
// shortened to what the file system takes, and created exclusively so that nothing on disk is ever
// replaced or followed. Response parsing saves whole bodies into one; downloads saved while they
// arrive write into one piece by piece.
// Thread-safety: no shared state; a file belongs to one thread.
#pragma once

#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VString.h>

#include <memory>
#include <string_view>

namespace VessaOpenApiCommon::detail {

struct VOAIDownloadFile {
    VString name; // the file name, the key of the file map
    VString path; // the working directory, the native separator and the name
    bool temporary = true;
    std::unique_ptr<VFile> file; // open for writing, empty when it was just made

    // The element for the saved file, with its MIME type and temporary flag.
    VOAIHttpFileElement element(const VString& mimeType) const;
};

// The MIME type of a Content-Type value: before any ";", trimmed, lower case; empty for none.
VString mimeTypeOf(std::string_view contentType);

// Creates the download's file in `workingDirectory` (the current one when empty) for a response
// with this Content-Disposition value. A name already on disk or in `taken` gets the first free
// "name (1).ext", "name (2).ext", ..., then UUID names. Null after the warning "Failed to create
// the file" with the path when no file could be made.
std::unique_ptr<VOAIDownloadFile> createDownloadFile(std::string_view disposition,
                                                     const VString& workingDirectory,
                                                     const VMap<VString, VOAIHttpFileElement>& taken);

} // namespace VessaOpenApiCommon::detail
