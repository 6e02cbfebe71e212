#include "PetStoreApiBase.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

VList<VOAIServerConfiguration> PetStoreApiBase::defaultServers() {
    VMap<VString, VOAIServerVariable> variables;
    variables.emplace("scheme", VOAIServerVariable("The transfer protocol", "http", {"http", "https"}));
    variables.emplace("host", VOAIServerVariable("", "127.0.0.1", {}));
    variables.emplace("port", VOAIServerVariable("", "8080", {}));
    variables.emplace("basePath", VOAIServerVariable("", "v2", {}));
    return {
        VOAIServerConfiguration("{scheme}://{host}:{port}/{basePath}", "A configurable server", variables),
        VOAIServerConfiguration("http://localhost:8080/v2", "The local development server", {})};
}

VString PetStoreApiBase::serializeParameter(std::string_view style, const VString& name,
                                            const VJsonValue& value, bool explode) {
    SerializationFlags flags = SerializationFlag::PercentEncode;
    if (explode)
        flags |= SerializationFlag::Explode;
    if (value.isObject())
        flags |= SerializationFlag::ObjectValue;
    SerializationOptions options;
    options.style = style;
    options.suffix = getParamStyleSuffix(style, name, flags);
    options.assignOperator = getParamStyleAssignOperator(style, flags);
    options.delimiter = getParamStyleDelimiter(style, flags);
    options.flags = flags;
    return serializeJsonValue(value, options);
}

VString PetStoreApiBase::bearerAuthorization() const {
    return bearerToken().isEmpty() ? VString() : "Bearer " + bearerToken();
}

VString PetStoreApiBase::basicAuthorization() const {
    return "Basic " + VString::fromLatin1((username() + ":" + password()).toUtf8().toBase64());
}

} // namespace PetStore
