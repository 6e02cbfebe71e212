// ModelObject: what every object of the resolved model shares: the document node it was read from,
// for its location in diagnostics and for its "x-" extensions.
// Thread-safety: immutable once the model is built.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/Node.h"

#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

struct ModelObject {
    // The mapping this object was read from (for an object reached through $ref, the target's);
    // null only for what the model supplies itself, such as the default server "/".
    const Node* source = nullptr;

    // File, line, column and JSON pointer of the source; empty when there is none.
    Location location() const { return source ? source->location() : Location{}; }
    // The value of the extension "x-name" (name given with its "x-"), or null.
    const Node* extension(std::string_view name) const;
    // Every "x-" member of the source, in document order.
    std::vector<Member> extensions() const;
};

} // namespace VessaOpenApiGen
