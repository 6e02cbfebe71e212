#include "model/ApiModel.h"

namespace VessaOpenApiGen {

const Schema* Components::schema(std::string_view name) const {
    for (const Schema* s : schemas) {
        if (s->componentName == name)
            return s;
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
