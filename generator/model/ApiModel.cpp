/*
 * Looks up named components by a linear scan with exact, case-sensitive comparison; the first
 * match wins, and an unknown name gives null.
 */
#include "model/ApiModel.h"

namespace VessaOpenApiGen {

const Schema* Components::schema(std::string_view name) const {
    for (const NamedSchema& named : schemas) {
        if (named.name == name)
            return named.schema;
    }
    return nullptr;
}

const SecurityScheme* Components::securityScheme(std::string_view name) const {
    for (const SecurityScheme* s : securitySchemes) {
        if (s->name == name)
            return s;
    }
    return nullptr;
}

} // namespace VessaOpenApiGen
