/*
 * Turns a path, or text already in memory, into a parsed Document. readDocument checks and loads
 * the file, then hands the text to parseDocument, which runs the reader for its syntax over a
 * TreeBuilder that fills the new Document. Both return null on failure; whyNotOpened receives only
 * failures from before parsing, while parse faults go to diagnostics.
 */
#include "read/DocumentReader.h"

#include "read/JsonReader.h"
#include "read/YamlReader.h"

#include <fstream>
#include <system_error>

namespace VessaOpenApiGen {

std::unique_ptr<Document> parseDocument(std::unique_ptr<SourceFile> file, Diagnostics& diagnostics) {
    auto document = std::make_unique<Document>(std::move(file));
    // The SourceFile now belongs to the document and is reached through it; `file` is empty after
    // the move.
    const SourceFile& source = document->file();
    TreeBuilder builder(*document, diagnostics);
    const bool read = source.syntax() == Syntax::Json ? readJson(builder, source, diagnostics)
                                                      : readYaml(builder, source, diagnostics);
    if (!read)
        return nullptr;
    if (!builder.finish()) {
        diagnostics.error({source.displayName(), 0, 0, {}, false}, "the file holds no document");
        return nullptr;
    }
    return document;
}

std::unique_ptr<Document> readDocument(const std::filesystem::path& path, std::string displayName,
                                       Diagnostics& diagnostics, std::string* whyNotOpened) {
    auto fail = [&](const std::string& why) {
        if (whyNotOpened)
            *whyNotOpened = why;
        else
            diagnostics.error({displayName, 0, 0, {}, false},
                              "cannot read " + quoteText(displayName) + ": " + why);
        return nullptr;
    };
    std::error_code ec;
    // An error here is not lost: a missing path counts as no directory, and file_size then reports
    // it.
    if (std::filesystem::is_directory(path, ec))
        return fail("it is a directory");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fail(ec.message());
    if (size > kMaxInputFileSize)
        return fail("larger than " + std::to_string(kMaxInputFileSize >> 20) + " MiB");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("it cannot be opened");
    std::string text(size, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        return fail("it could not be read whole");
    // Must run before the text is moved into the SourceFile.
    const Syntax syntax = detectSyntax(path, text);
    return parseDocument(std::make_unique<SourceFile>(std::move(displayName), path, std::move(text), syntax),
                         diagnostics);
}

} // namespace VessaOpenApiGen
