#include "app/Generator.h"

#include "app/ProgressLine.h"
#include "resolve/Resolver.h"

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
    const std::unique_ptr<ApiModel> model = resolveDocument(
        options.input, options.input.string(), options.tags, diagnostics,
        [&](std::size_t done, std::size_t total) { progress.count("resolving operations", done, total); });

    // The planner, emitter and writer take the model from here: plan(*model, options) → emit → write
    // into options.outputDirectory.

    progress.clear();
    printDiagnostics(diagnostics, err);
    if (!model || diagnostics.hasErrors())
        return 1;
    out << options.input.string() << ": " << model->operations.size() << " operations, "
        << model->schemas().size() << " schemas, " << model->graph.components().size()
        << " schema components; " << diagnostics.warningCount() << " warnings\n";
    return 0;
}

} // namespace VessaOpenApiGen
