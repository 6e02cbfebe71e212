#include "app/Generator.h"

#include "app/ProgressLine.h"
#include "read/DocumentReader.h"
#include "resolve/OpenApiVersion.h"

#include <system_error>

namespace VessaOpenApiGen {

namespace {

void printDiagnostics(const Diagnostics& diagnostics, std::ostream& err) {
    for (const Diagnostic& diagnostic : diagnostics.all())
        err << formatDiagnostic(diagnostic) << '\n';
}

} // namespace

int runGenerator(const Options& options, std::ostream& out, std::ostream& err, bool stderrIsTerminal) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(options.input, ec);
    ProgressLine progress(err, progressWanted(options.progress, stderrIsTerminal, ec ? 0 : size),
                          stderrIsTerminal);
    Diagnostics diagnostics;

    progress.stage("reading " + options.input.string());
    std::unique_ptr<Document> document =
        readDocument(std::filesystem::absolute(options.input).lexically_normal(), options.input.string(),
                     diagnostics);
    if (document)
        detectOpenApiVersion(*document->root(), diagnostics);

    progress.clear();
    printDiagnostics(diagnostics, err);
    if (diagnostics.hasErrors())
        return 1;
    out << options.input.string() << ": read " << document->nodeCount() << " nodes\n";
    return 0;
}

} // namespace VessaOpenApiGen
