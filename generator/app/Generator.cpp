/*
 * Runs the stages one after another, each working on the result of the one before: the model, the
 * plan, the list of files, the write summary. One Diagnostics object passes through them all and
 * is printed once, on the way out. Errors found while resolving end the run before anything is
 * planned or written.
 */
#include "app/Generator.h"

#include "app/ProgressLine.h"
#include "emit/Emitter.h"
#include "emit/RoundTripDriverEmitter.h"
#include "plan/Planner.h"
#include "resolve/Resolver.h"
#include "write/OutputWriter.h"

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
    // On failure file_size returns the largest uintmax_t, which would pass for a huge document; a
    // size that could not be read counts as 0 instead.
    ProgressLine progress(err, progressWanted(options.progress, stderrIsTerminal, ec ? 0 : size),
                          stderrIsTerminal);
    Diagnostics diagnostics;

    progress.stage("reading " + options.input.string());
    const std::unique_ptr<ApiModel> model = resolveDocument(
        options.input, options.input.string(), options.tags, diagnostics,
        [&](std::size_t done, std::size_t total) { progress.count("resolving operations", done, total); });

    if (!model || diagnostics.hasErrors()) {
        // Cleared before the diagnostics are printed, since both go to err and the first message
        // would otherwise continue the progress line.
        progress.clear();
        printDiagnostics(diagnostics, err);
        return 1;
    }
    progress.stage("planning the client");
    const Plan plan = planClient(*model, {options.namespaceName, options.tags}, diagnostics);
    progress.stage("writing " + options.outputDirectory.string());
    std::vector<GeneratedFile> files = emitClient(plan);
    if (options.roundTripDriver)
        emitRoundTripDriver(plan, files);
    WriteSummary summary;
    const bool written = writeFiles(options.outputDirectory, files, diagnostics, summary);

    progress.clear();
    printDiagnostics(diagnostics, err);
    // A failed write also ends with 1, after its diagnostics are out and without the summary line.
    if (!written)
        return 1;
    std::size_t operations = 0;
    for (const ApiClassPlan& api : plan.apis)
        operations += api.operations.size();
    out << options.input.string() << ": " << operations << " operations in " << plan.apis.size()
        << " API classes, " << plan.models.size() << " models; " << files.size() << " files in "
        << options.outputDirectory.string() << " (" << summary.written << " written, " << summary.unchanged
        << " unchanged, " << summary.removed << " removed); " << diagnostics.warningCount() << " warnings\n";
    return 0;
}

} // namespace VessaOpenApiGen
