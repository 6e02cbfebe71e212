// ProjectEmitter: what a generated client has once: the base class of its API classes (the
// description's servers and security schemes) and the CMakeLists.txt that builds the client as a
// library over the installed VessaOpenApiCommon package.
// Thread-safety: pure functions of the plan.
#pragma once

#include "emit/GeneratedFile.h"
#include "plan/Plan.h"

#include <vector>

namespace VessaOpenApiGen {

void emitBaseClass(const Plan& plan, std::vector<GeneratedFile>& out);
// sources: the paths of every .cpp file of the client.
void emitCMakeLists(const Plan& plan, const std::vector<std::string>& sources,
                    std::vector<GeneratedFile>& out);

} // namespace VessaOpenApiGen
