// ApiEmitter: the header and source of one API class: per operation a result type, a method
// that fills a VOAIOperation (parameters by location and style, credentials, body, the response
// cases) and sends it, and the signal its results go out through; the constructor registers each
// operation's servers.
// Thread-safety: pure functions of the plan.
#pragma once

#include "emit/CodeWriter.h"
#include "emit/GeneratedFile.h"
#include "plan/Plan.h"

#include <vector>

namespace VessaOpenApiGen {

void emitApi(const Plan& plan, const ApiClassPlan& api, std::vector<GeneratedFile>& out);

// The body of a function that returns the servers as a VList<VOAIServerConfiguration>.
void writeServerList(CodeWriter& out, const std::vector<ServerPlan>& servers);

} // namespace VessaOpenApiGen
