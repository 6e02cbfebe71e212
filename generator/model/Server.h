// Server: a base URL template with its variables, at document, path or operation level.
// Thread-safety: immutable once the model is built.
#pragma once

#include "model/ModelObject.h"

#include <string>
#include <vector>

namespace VessaOpenApiGen {

struct ServerVariable : ModelObject {
    std::string name;
    std::string defaultValue;
    std::vector<std::string> enumValues; // empty: any value
    std::string description;
};

struct Server : ModelObject {
    std::string url; // as written, e.g. "https://{region}.example.com/v1" or "/v1"
    std::string description;
    std::vector<ServerVariable> variables; // document order
};

} // namespace VessaOpenApiGen
