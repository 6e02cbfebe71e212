// Servers of a document, path item or operation, with their variables checked against the URL.
// Thread-safety: pure functions over immutable nodes.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/Server.h"
#include "read/Node.h"

#include <vector>

namespace VessaOpenApiGen {

// The "servers" list of object, in document order; empty when there is none. A variable the URL
// uses but does not define, a default outside its enumeration, or a server without a URL is
// reported (the server without a URL is left out).
std::vector<Server> readServers(const Node& object, Diagnostics& diagnostics);

} // namespace VessaOpenApiGen
