/*
 * Reads "x-" extensions straight from the source node; an object without one has none.
 */
#include "model/ModelObject.h"

namespace VessaOpenApiGen {

// A name lacking "x-" gives null, even if the source has that key.
const Node* ModelObject::extension(std::string_view name) const {
    if (!source || !name.starts_with("x-"))
        return nullptr;
    return source->find(name);
}

std::vector<Member> ModelObject::extensions() const {
    std::vector<Member> out;
    if (!source)
        return out;
    for (const Member& member : source->members()) {
        if (member.key.starts_with("x-"))
            out.push_back(member);
    }
    return out;
}

} // namespace VessaOpenApiGen
