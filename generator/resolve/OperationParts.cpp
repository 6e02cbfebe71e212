/*
 * Turns the nodes of an operation's parts into model values: parameters, request bodies,
 * responses, headers, media types, encodings and examples. Parts that may be references go through
 * follow first, and their fields are then read from the node it ends at. Content leads to media
 * types, these to schemas, examples and encodings, and an encoding leads back to headers, so the
 * methods call each other in a circle. An empty result means that the part is left out. The values
 * keep pointers to their nodes, so the document has to outlive them.
 */
#include "resolve/OperationParts.h"

#include "resolve/Fields.h"

#include <VessaCore/VByteArray.h>

#include <algorithm>
#include <cctype>

namespace VessaOpenApiGen {

namespace {

// Compares with the names that parameterLocationName gives, so the spellings are kept in one
// place. The match is exact: "Query" finds nothing.
std::optional<ParameterLocation> locationFromName(std::string_view name) {
    for (ParameterLocation location : {ParameterLocation::Path, ParameterLocation::Query,
                                       ParameterLocation::Header, ParameterLocation::Cookie}) {
        if (parameterLocationName(location) == name)
            return location;
    }
    return std::nullopt;
}

std::optional<ParameterStyle> styleFromName(std::string_view name) {
    for (ParameterStyle style :
         {ParameterStyle::Matrix, ParameterStyle::Label, ParameterStyle::Form, ParameterStyle::Simple,
          ParameterStyle::SpaceDelimited, ParameterStyle::PipeDelimited, ParameterStyle::DeepObject}) {
        if (parameterStyleName(style) == name)
            return style;
    }
    return std::nullopt;
}

// rules for encodings come in as Query, since form fields take the same styles as query
// parameters.
bool styleFits(ParameterStyle style, ParameterLocation in) {
    using S = ParameterStyle;
    switch (in) {
    case ParameterLocation::Path:
        return style == S::Matrix || style == S::Label || style == S::Simple;
    case ParameterLocation::Query:
        return style == S::Form || style == S::SpaceDelimited || style == S::PipeDelimited ||
               style == S::DeepObject;
    case ParameterLocation::Header:
        return style == S::Simple;
    case ParameterLocation::Cookie:
        return style == S::Form;
    }
    return false;
}

// The style written at node, or `fallback` when none is (or one that does not fit where the
// values go, by the rules of `rules`' parameters: reported).
ParameterStyle readStyle(const Node& node, ParameterStyle fallback, ParameterLocation rules,
                         std::string_view where, Diagnostics& diagnostics) {
    const Node* value = node.find("style");
    if (!value)
        return fallback;
    // An unknown style and a known one in the wrong place are treated alike. "form" on a path
    // parameter is found by name but does not fit, so it is reported and the fallback, simple, is
    // used.
    const auto style = styleFromName(value->text());
    if (style && styleFits(*style, rules))
        return *style;
    diagnostics.warning(value->location(), "the style " + quoteText(value->text()) + " does not apply to " +
                                               std::string(where) + "; " +
                                               std::string(parameterStyleName(fallback)) + " is used");
    return fallback;
}

} // namespace

// Accepts "default", a class such as "4XX" and a three-digit code, and keeps the key as written in
// text. For "default", kind and code stay at their initial values.
std::optional<ResponseStatus> parseResponseStatus(std::string_view key) {
    ResponseStatus status;
    status.text = std::string(key);
    if (key == "default")
        return status;
    // This bounds both forms below: "600" and "6XX" are refused alike.
    if (key.size() != 3 || key[0] < '1' || key[0] > '5')
        return std::nullopt;
    // Either case of X is taken, but both places need one: "4X1" fails here and then fails the
    // digit check. A range stores only its class, so "4XX" has code 4.
    if ((key[1] == 'X' || key[1] == 'x') && (key[2] == 'X' || key[2] == 'x')) {
        status.kind = ResponseStatus::Kind::Range;
        status.code = key[0] - '0';
        return status;
    }
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    if (!std::isdigit(static_cast<unsigned char>(key[1])) ||
        !std::isdigit(static_cast<unsigned char>(key[2])))
        return std::nullopt;
    status.kind = ResponseStatus::Kind::Code;
    // For "404" this is 4 * 100 + 0 * 10 + 4.
    status.code = (key[0] - '0') * 100 + (key[1] - '0') * 10 + (key[2] - '0');
    return status;
}

OperationParts::OperationParts(References& references, SchemaBuilder& schemas, Diagnostics& diagnostics,
                               OpenApiVersion version, const Node* components)
    : m_references(references), m_schemas(schemas), m_diagnostics(diagnostics), m_version(version),
      m_components(components) {}

// Resolves a node that may be a reference to the mapping that holds the fields. section serves
// both the message about a wrong kind of node and the check for a component name.
std::optional<OperationParts::Followed> OperationParts::follow(const Node& node, std::string_view section) {
    const References::Target target = m_references.follow(node);
    if (!target.node)
        return std::nullopt;
    Followed followed;
    followed.node = target.node;
    if (!target.node->isMapping()) {
        reportIgnored(*target.node, section, "a mapping", m_diagnostics);
        return std::nullopt;
    }
    // In 3.1 a description beside a reference takes the place of the target's own. It stays empty
    // for 3.0 and for a part written in place, and callers then read the target's description.
    if (target.node != &node && m_version == OpenApiVersion::V3_1)
        followed.description = stringField(node, "description", m_diagnostics);
    // Named by its key when it is one of the root document's components of that section.
    const Node* parent = target.node->parent();
    // The target must stand exactly two levels below the components node, in the section asked
    // for. A header that refers to an entry of components/parameters thus gets no component name.
    if (m_components && parent && parent->parent() == m_components &&
        m_components->members()[parent->indexInParent()].key == section)
        followed.componentName = std::string(parent->members()[target.node->indexInParent()].key);
    return followed;
}

std::optional<Parameter> OperationParts::parameter(const Node& node) {
    const auto followed = follow(node, "parameters");
    if (!followed)
        return std::nullopt;
    const Node& p = *followed->node;
    Parameter parameter;
    parameter.source = &p;
    parameter.componentName = followed->componentName;
    parameter.name = stringField(p, "name", m_diagnostics);
    const std::string in = stringField(p, "in", m_diagnostics);
    const auto location = locationFromName(in);
    // Without a name or a valid location the parameter cannot be sent, so it is dropped. When both
    // are missing, the message is about the name.
    if (parameter.name.empty() || !location) {
        m_diagnostics.warning(p.location(), parameter.name.empty()
                                                ? "a parameter needs a \"name\"; this one is left out"
                                                : "the parameter " + quoteText(parameter.name) +
                                                      " is left out: \"in\" must be path, query, header or "
                                                      "cookie, not " +
                                                      quoteText(in));
        return std::nullopt;
    }
    parameter.in = *location;
    parameter.description =
        followed->description.empty() ? stringField(p, "description", m_diagnostics) : followed->description;
    parameter.required = boolField(p, "required", false, m_diagnostics);
    // Path parameters become required in either case; the warning comes only when the document
    // states otherwise, not when the field is absent.
    if (parameter.in == ParameterLocation::Path && !parameter.required) {
        if (p.find("required"))
            m_diagnostics.warning(p.find("required")->location(), "a path parameter is always required");
        parameter.required = true;
    }
    parameter.deprecated = boolField(p, "deprecated", false, m_diagnostics);
    parameter.allowEmptyValue = boolField(p, "allowEmptyValue", false, m_diagnostics);
    // The location has to be known by now, as it decides both the default style and which written
    // styles are accepted.
    const ParameterStyle byLocation =
        parameter.in == ParameterLocation::Query || parameter.in == ParameterLocation::Cookie
            ? ParameterStyle::Form
            : ParameterStyle::Simple;
    parameter.style =
        readStyle(p, byLocation, parameter.in,
                  std::string(parameterLocationName(parameter.in)) + " parameters", m_diagnostics);
    // Must follow the style, since the default depends on the one in effect: pipeDelimited
    // defaults to false, while a refused style on a query parameter falls back to form and so to
    // true.
    parameter.explode = boolField(p, "explode", parameter.style == ParameterStyle::Form, m_diagnostics);
    parameter.allowReserved = boolField(p, "allowReserved", false, m_diagnostics);
    // A schema takes precedence: content beside it is not read at all.
    if (const Node* schema = p.find("schema"))
        parameter.schema = m_schemas.schemaAt(*schema);
    else
        parameter.content = content(p);
    if (!p.find("schema") && parameter.content.size() != 1) {
        m_diagnostics.warning(p.location(),
                              parameter.content.empty()
                                  ? "the parameter " + quoteText(parameter.name) +
                                        " has neither a schema nor content; it is read as a string"
                                  : "the parameter " + quoteText(parameter.name) +
                                        " has several media types; the first is used");
        // Trims to the first entry, while the minimum keeps an empty list empty; a plain resize to
        // 1 would add a blank media type.
        parameter.content.resize(std::min<std::size_t>(parameter.content.size(), 1));
    }
    parameter.example = p.find("example");
    parameter.examples = examples(p);
    return parameter;
}

std::optional<RequestBody> OperationParts::requestBody(const Node& node) {
    const auto followed = follow(node, "requestBodies");
    if (!followed)
        return std::nullopt;
    RequestBody body;
    body.source = followed->node;
    body.componentName = followed->componentName;
    body.description = followed->description.empty()
                           ? stringField(*followed->node, "description", m_diagnostics)
                           : followed->description;
    body.required = boolField(*followed->node, "required", false, m_diagnostics);
    body.content = content(*followed->node);
    return body;
}

// The status comes from the caller because it is the key in the operation, not part of the node.
// One component can thus serve several statuses, each with a Response of its own.
std::optional<Response> OperationParts::response(const Node& node, const ResponseStatus& status) {
    const auto followed = follow(node, "responses");
    if (!followed)
        return std::nullopt;
    const Node& r = *followed->node;
    Response response;
    response.source = &r;
    response.status = status;
    response.componentName = followed->componentName;
    response.description =
        followed->description.empty() ? stringField(r, "description", m_diagnostics) : followed->description;
    response.headers = headers(r);
    response.content = content(r);
    return response;
}

std::optional<Header> OperationParts::header(std::string_view name, const Node& node) {
    const auto followed = follow(node, "headers");
    if (!followed)
        return std::nullopt;
    const Node& h = *followed->node;
    Header header;
    header.source = &h;
    // A header is named by its key in the mapping; unlike a parameter, it reads no "name" or "in"
    // field.
    header.name = std::string(name);
    header.description =
        followed->description.empty() ? stringField(h, "description", m_diagnostics) : followed->description;
    header.required = boolField(h, "required", false, m_diagnostics);
    header.deprecated = boolField(h, "deprecated", false, m_diagnostics);
    // Simple is the one style that fits a header, so any other written value is reported and
    // replaced, and explode can default to false.
    header.style = readStyle(h, ParameterStyle::Simple, ParameterLocation::Header, "headers", m_diagnostics);
    header.explode = boolField(h, "explode", false, m_diagnostics);
    if (const Node* schema = h.find("schema"))
        header.schema = m_schemas.schemaAt(*schema);
    else
        header.content = content(h);
    return header;
}

std::vector<Header> OperationParts::headers(const Node& object) {
    std::vector<Header> out;
    if (const Node* headers = mappingField(object, "headers", m_diagnostics)) {
        for (const Member& member : headers->members()) {
            // The media type is the body's business, not a header to model.
            if (Vessa::asciiEqualsIgnoreCase(member.key, "Content-Type"))
                continue;
            // this-> is needed because the variable being declared already hides the method of the
            // same name. A header that cannot be followed is skipped and the others are kept.
            if (auto header = this->header(member.key, *member.value))
                out.push_back(std::move(*header));
        }
    }
    return out;
}

// Each member gives one entry, even when its value cannot be read, so the size is the number of
// media types listed; parameter relies on that count.
std::vector<MediaType> OperationParts::content(const Node& object) {
    std::vector<MediaType> out;
    if (const Node* content = mappingField(object, "content", m_diagnostics)) {
        out.reserve(content->size());
        for (const Member& member : content->members())
            out.push_back(mediaType(member));
    }
    return out;
}

MediaType OperationParts::mediaType(const Member& member) {
    MediaType media;
    media.mediaType = std::string(member.key);
    media.source = member.value;
    if (!member.value->isMapping()) {
        // A media type with nothing after its key is accepted silently; other values that are not
        // mappings are reported. Both keep the entry, with its name and source but no schema.
        if (!member.value->isNull())
            reportIgnored(*member.value, member.key, "a media type object (a mapping)", m_diagnostics);
        return media;
    }
    const Node& node = *member.value;
    if (const Node* schema = node.find("schema"))
        media.schema = m_schemas.schemaAt(*schema);
    media.example = node.find("example");
    media.examples = examples(node);
    if (const Node* encodings = mappingField(node, "encoding", m_diagnostics)) {
        for (const Member& encoding : encodings->members())
            media.encodings.push_back(this->encoding(encoding));
    }
    return media;
}

Encoding OperationParts::encoding(const Member& member) {
    Encoding encoding;
    encoding.property = std::string(member.key);
    encoding.source = member.value;
    // Unlike a media type, an encoding with a null value is reported too. The entry still goes
    // into the list, with just its property and source set.
    if (!member.value->isMapping()) {
        reportIgnored(*member.value, member.key, "an encoding object (a mapping)", m_diagnostics);
        return encoding;
    }
    const Node& node = *member.value;
    encoding.contentType = stringField(node, "contentType", m_diagnostics);
    encoding.style =
        readStyle(node, ParameterStyle::Form, ParameterLocation::Query, "form fields", m_diagnostics);
    // As for parameters, the default follows the style in effect, so it is true for a field that
    // states neither.
    encoding.explode = boolField(node, "explode", encoding.style == ParameterStyle::Form, m_diagnostics);
    encoding.allowReserved = boolField(node, "allowReserved", false, m_diagnostics);
    encoding.headers = headers(node);
    return encoding;
}

std::vector<Example> OperationParts::examples(const Node& object) {
    std::vector<Example> out;
    const Node* examples = mappingField(object, "examples", m_diagnostics);
    if (!examples)
        return out;
    for (const Member& member : examples->members()) {
        const auto followed = follow(*member.value, "examples");
        if (!followed)
            continue;
        // Added only after follow has succeeded, so a skipped example leaves no blank entry. The
        // reference holds because nothing else is appended to out before the next round.
        Example& example = out.emplace_back();
        example.source = followed->node;
        example.name = std::string(member.key);
        example.summary = stringField(*followed->node, "summary", m_diagnostics);
        example.description = followed->description.empty()
                                  ? stringField(*followed->node, "description", m_diagnostics)
                                  : followed->description;
        // Points into the document and is null when the example has no "value", as when it gives
        // only an externalValue.
        example.value = followed->node->find("value");
        example.externalValue = stringField(*followed->node, "externalValue", m_diagnostics);
    }
    return out;
}

} // namespace VessaOpenApiGen
