/*
 * Runs the emitters over one shared list of files: the base class, the API classes, the models,
 * and last the CMake list, which needs the paths of the sources emitted before it.
 */
#include "emit/Emitter.h"

#include "emit/ApiEmitter.h"
#include "emit/ModelEmitter.h"
#include "emit/ProjectEmitter.h"
#include "plan/Cycles.h"

#include <algorithm>

namespace VessaOpenApiGen {

std::vector<GeneratedFile> emitClient(const Plan& plan) {
    std::vector<GeneratedFile> files;
    emitBaseClass(plan, files);
    for (const ApiClassPlan& api : plan.apis)
        emitApi(plan, api, files);
    const std::vector<std::size_t> groups = referenceGroups(plan.models);
    for (std::size_t i = 0; i < plan.models.size(); ++i)
        emitModel(plan, i, groups, files);
    std::vector<std::string> sources;
    for (const GeneratedFile& file : files) {
        if (file.path.ends_with(".cpp"))
            sources.push_back(file.path);
    }
    std::sort(sources.begin(), sources.end());
    emitCMakeLists(plan, sources, files);
    // Comes after emitCMakeLists, which adds to the list as well, so that the order covers that
    // file too.
    std::sort(files.begin(), files.end(),
              [](const GeneratedFile& a, const GeneratedFile& b) { return a.path < b.path; });
    return files;
}

} // namespace VessaOpenApiGen
