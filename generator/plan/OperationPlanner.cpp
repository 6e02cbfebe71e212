/*
 * Turns one parsed operation into the plan of a generated client method, in two passes. The first,
 * plan(), maps parameters, body, security and responses to C++ types through the shared type
 * mapper, and yields nothing when the body cannot be sent. Media types drive most choices: each is
 * sorted into a kind, and the kind decides how a body is typed, written or read. The second pass,
 * nameOperation(), needs a finished plan and models whose properties are already named; it picks
 * identifiers that are free in the class scope, so the order of its calls decides which operation
 * gets a number.
 */
#include "plan/OperationPlanner.h"

#include "plan/Summary.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace VessaOpenApiGen {

namespace {

// How a media type's bodies are written and read, in the order of preference when an operation
// offers several.
enum class MediaKind { Json, Form, Multipart, Text, Binary };

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char holding a non-ASCII byte can be.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Sorts a media type by its name alone, without looking at the schema; effectiveKind() adds that.
// The tests run from specific to general, so their order matters: a "+json" suffix is recognised
// before the text and multipart prefixes are tried.
MediaKind mediaKind(std::string_view mediaType) {
    // Parameters and letter case don't count: "Application/JSON; charset=utf-8" is cut at the
    // semicolon and lowered to "application/json". Without a semicolon find() gives npos, and
    // substr() keeps the whole string.
    std::string type = lowerCase(mediaType.substr(0, mediaType.find(';')));
    // A space before the semicolon survives the cut, as in "text/plain ; charset=utf-8", and would
    // defeat the exact comparisons below.
    type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
    if (type == "application/json" || type.ends_with("+json") || type == "*/*" || type == "application/*" ||
        (type.starts_with("application/") && type.find("json") != std::string::npos))
        return MediaKind::Json;
    if (type == "application/x-www-form-urlencoded")
        return MediaKind::Form;
    if (type.starts_with("multipart/"))
        return MediaKind::Multipart;
    // XML counts as text wherever it appears, so "image/svg+xml" is handled as a string while
    // "image/png" falls through to Binary.
    if (type.starts_with("text/") || type == "application/xml" || type.ends_with("+xml"))
        return MediaKind::Text;
    return MediaKind::Binary;
}

// The media type an operation's content is used in: the kind the runtime serves best, then the
// first in code-unit order (the document's key order must not choose).
const MediaType* preferredMedia(const std::vector<MediaType>& content, bool forRequest) {
    // Stays null only when the content is empty, which callers take to mean that there is no body.
    const MediaType* best = nullptr;
    for (const MediaType& media : content) {
        MediaKind kind = mediaKind(media.mediaType);
        // Responses have no form bodies to read: they are saved like other binary content.
        if (!forRequest && (kind == MediaKind::Form || kind == MediaKind::Multipart))
            kind = MediaKind::Binary;
        if (!best) {
            best = &media;
            continue;
        }
        // The kind of the best so far is worked out again with the same folding as the
        // candidate's. With both sides folded, a response offering "multipart/mixed" and
        // "image/png" compares two Binary kinds and the name decides for "image/png"; unfolded,
        // Multipart would rank ahead of Binary.
        MediaKind bestKind = mediaKind(best->mediaType);
        if (!forRequest && (bestKind == MediaKind::Form || bestKind == MediaKind::Multipart))
            bestKind = MediaKind::Binary;
        // Tuples compare the kind first, by the declaration order of MediaKind, and the name only
        // on a tie. "text/plain" thus loses to "application/json" by kind, and "application/json"
        // beats "application/problem+json" by name. Reordering the enumerators changes which body
        // an operation uses.
        if (std::make_tuple(kind, media.mediaType) < std::make_tuple(bestKind, best->mediaType))
            best = &media;
    }
    return best;
}

// Finds the encoding entry of one property by its wire name, or null when the document gives none.
// The pointer leads into the media type's own list, so it is valid only as long as that list is
// unchanged.
const Encoding* encodingOf(const MediaType& media, std::string_view property) {
    for (const Encoding& encoding : media.encodings) {
        if (encoding.property == property)
            return &encoding;
    }
    return nullptr;
}

// Codes in ascending order, then ranges, then "default": the order a reader looks them up in.
std::tuple<int, int, std::string> statusOrder(const ResponseStatus& status) {
    switch (status.kind) {
    case ResponseStatus::Kind::Code:
        return {0, status.code, status.text};
    case ResponseStatus::Kind::Range:
        return {1, status.code, status.text};
    case ResponseStatus::Kind::Default:
        break;
    }
    return {2, 0, status.text};
}

// A wildcard media type with a string schema is text, or a file when the string is binary, not
// JSON: whatever a server sends for it (text/plain, say) is the string itself.
MediaKind effectiveKind(const MediaType& media) {
    const MediaKind kind = mediaKind(media.mediaType);
    const Schema* schema = media.schema;
    if (kind == MediaKind::Json && media.mediaType.find('*') != std::string::npos && schema &&
        schema->types.single() == SchemaType::String)
        return schema->format == "binary" ? MediaKind::Binary : MediaKind::Text;
    return kind;
}

// A request's Content-Type names one media type: a range the operation accepts ("*/*",
// "application/*") is sent as the concrete type of the body's kind.
std::string sentMediaType(const std::string& mediaType, std::string_view concrete) {
    return mediaType.find('*') == std::string::npos ? mediaType : std::string(concrete);
}

// Returns the index of a type in the list, adding it at the end when no equal one is there.
// Responses with equal types share one entry: a 200 and a 201 that both return the same model get
// index 0 and the list keeps one element. Indexes handed out earlier stay right because entries
// are only appended.
int alternativeOf(std::vector<CppType>& types, const CppType& type) {
    auto found = std::find(types.begin(), types.end(), type);
    if (found == types.end())
        found = types.insert(types.end(), type);
    return static_cast<int>(found - types.begin());
}

} // namespace

std::vector<ServerPlan> planServers(const std::vector<Server>& servers) {
    std::vector<ServerPlan> out;
    for (const Server& server : servers) {
        ServerPlan plan{server.url, server.description, {}};
        for (const ServerVariable& variable : server.variables)
            plan.variables.push_back(
                {variable.name, variable.description, variable.defaultValue, variable.enumValues});
        // Variables are ordered by name so that their order in the document has no effect on the
        // output. The servers themselves keep the document's order.
        std::sort(plan.variables.begin(), plan.variables.end(),
                  [](const ServerVariablePlan& a, const ServerVariablePlan& b) { return a.name < b.name; });
        out.push_back(std::move(plan));
    }
    return out;
}

OperationPlanner::OperationPlanner(TypeMapper& types,
                                   const std::unordered_map<const SecurityScheme*, std::size_t>& schemes,
                                   Diagnostics& diagnostics)
    : m_types(types), m_schemes(schemes), m_diagnostics(diagnostics) {}

// Returns nothing when the request body has content that cannot be turned into arguments;
// planBody() has then already issued the warning. Names are left empty here, since they depend on
// the scope of the class and are given by nameOperation().
std::optional<OperationPlan> OperationPlanner::plan(const Operation& operation) {
    OperationPlan plan;
    // The plan keeps a pointer to the operation, and nameOperation() reads the name parts through
    // it, so the operation must outlive the plan.
    plan.source = &operation;
    plan.httpMethod = std::string(methodName(operation.method));
    plan.path = operation.path;
    plan.comment = summaryLine(operation.summary);
    if (plan.comment.empty())
        plan.comment = summaryLine(operation.description);
    plan.deprecated = operation.deprecated;

    for (const Parameter& parameter : operation.parameters) {
        ParameterPlan p;
        p.wireName = parameter.name;
        p.in = parameter.in;
        p.style = parameter.style;
        p.explode = parameter.explode;
        p.allowReserved = parameter.allowReserved;
        p.required = parameter.required;
        p.comment = summaryLine(parameter.description);
        if (parameter.schema) {
            p.type = m_types.map(parameter.schema).type;
        } else if (!parameter.content.empty()) {
            // Only the first content entry is looked at. With a JSON type the value gets the
            // mapped type and is flagged to be written as JSON; other media types, like a
            // parameter with neither schema nor content, are passed as a plain string.
            const MediaType& media = parameter.content.front();
            if (mediaKind(media.mediaType) == MediaKind::Json) {
                p.jsonContent = true;
                p.type = m_types.map(media.schema).type;
            } else {
                p.type = CppType::scalar(CppType::Kind::String);
            }
        } else {
            p.type = CppType::scalar(CppType::Kind::String);
        }
        plan.parameters.push_back(std::move(p));
    }

    // A missing body has two meanings, none to send or one that can't be sent, and this flag tells
    // them apart. planBody() only ever clears it, so it has to start as true.
    bool servable = true;
    plan.body = planBody(operation, servable);
    if (!servable)
        return std::nullopt;

    // Each requirement is an alternative whose schemes are needed together, stored as indexes from
    // the scheme table. One that names a scheme absent from the table is dropped whole, because
    // sending only part of its credentials would not satisfy it.
    for (const SecurityRequirement& requirement : operation.security) {
        std::vector<std::size_t> alternative;
        bool supported = true;
        for (const SecurityRequirementItem& item : requirement) {
            const auto found = m_schemes.find(item.scheme);
            if (found == m_schemes.end())
                supported = false;
            else
                alternative.push_back(found->second);
        }
        // An empty requirement lets the call go without credentials, which the runtime does when
        // no other alternative has its credentials set.
        if (!supported || alternative.empty())
            continue;
        // Sorting makes the comparison below independent of the order of the schemes: requirements
        // listing schemes 2 and 0, or 0 and 2, both become {0, 2} and are stored once. The
        // alternatives keep the document's order among themselves.
        std::sort(alternative.begin(), alternative.end());
        alternative.erase(std::unique(alternative.begin(), alternative.end()), alternative.end());
        if (std::find(plan.security.begin(), plan.security.end(), alternative) == plan.security.end())
            plan.security.push_back(std::move(alternative));
    }

    planResponses(operation, plan);
    // Servers are stored only when the operation or its path overrides the document's. For an
    // operation using the document's servers the list stays empty.
    if (operation.serverLevel != Operation::ServerLevel::Document)
        plan.servers = planServers(operation.servers);
    return plan;
}

// Plans the request body in one of three shapes: a single typed value, a list of fields for a form
// or multipart object, or one list of fields per alternative of a sum type. An empty result with
// servable unchanged means that the operation goes without a body.
std::optional<BodyPlan> OperationPlanner::planBody(const Operation& operation, bool& servable) {
    if (!operation.requestBody)
        return std::nullopt;
    const MediaType* media = preferredMedia(operation.requestBody->content, true);
    if (!media)
        return std::nullopt;
    BodyPlan body;
    body.mediaType = media->mediaType;
    body.required = operation.requestBody->required;
    switch (effectiveKind(*media)) {
    case MediaKind::Json:
        body.kind = BodyPlan::Kind::Json;
        body.mediaType = sentMediaType(body.mediaType, "application/json");
        body.type = m_types.map(media->schema).type;
        return body;
    case MediaKind::Text:
        body.kind = BodyPlan::Kind::Text;
        body.mediaType = sentMediaType(body.mediaType, "text/plain");
        body.type = CppType::scalar(CppType::Kind::String);
        return body;
    case MediaKind::Binary:
        body.kind = BodyPlan::Kind::Binary;
        body.mediaType = sentMediaType(body.mediaType, "application/octet-stream");
        body.type = CppType::scalar(CppType::Kind::File);
        return body;
    case MediaKind::Form:
    case MediaKind::Multipart:
        break;
    }
    // effectiveKind() changes only JSON wildcards, so asking mediaKind() again here gives the same
    // form or multipart answer that led out of the switch.
    const bool multipart = mediaKind(media->mediaType) == MediaKind::Multipart;
    // A url-encoded body given as a string is the encoded form itself: sent as text in its type.
    if (!multipart && media->schema && media->schema->types.single() == SchemaType::String) {
        body.kind = BodyPlan::Kind::Text;
        body.type = CppType::scalar(CppType::Kind::String);
        return body;
    }
    body.kind = multipart ? BodyPlan::Kind::Multipart : BodyPlan::Kind::Form;
    const FlatObject flat = media->schema ? m_types.flatten(*media->schema) : FlatObject{};
    if (!flat.properties.empty()) {
        for (const FlatProperty& property : flat.properties) {
            BodyFieldPlan field = planField(property, *media, multipart);
            // A field is mandatory only if the body is too. In an optional body, a property listed
            // as required becomes an optional argument, so that a caller can leave out the whole
            // body.
            field.required = field.required && body.required;
            body.fields.push_back(std::move(field));
        }
        return body;
    }
    const std::string bodyName = multipart ? "multipart" : "url-encoded";
    // Reports why the operation is dropped, at the schema's location when there is one, and clears
    // servable so that plan() gives up. It returns nullopt so that callers can report and leave in
    // one statement.
    const auto leaveOut = [&](const std::string& why) {
        m_diagnostics.warning((media->schema ? media->schema->location() : media->location()),
                              "the operation " + std::string(methodName(operation.method)) + " " +
                                  operation.path + " is left out: " + why);
        servable = false;
        return std::nullopt;
    };
    if (media->schema) {
        const CppType type = m_types.map(media->schema).type;
        // The body's own field list stays empty in this case, and that is how nameOperation()
        // knows to give it a single argument instead of one per field.
        if (isSumOfObjects(type)) {
            body.type = type;
            for (const CppType& alternative : m_types.models()[type.model].alternatives) {
                BodyAlternativePlan& fields = body.alternatives.emplace_back();
                for (const FlatProperty& property :
                     m_types.flatten(*m_types.models()[alternative.model].schema).properties) {
                    BodyFieldPlan field = planField(property, *media, multipart);
                    // Its model holds a binary property as bytes, which a part would carry as Base64.
                    if (field.kind == BodyFieldPlan::Kind::File || field.kind == BodyFieldPlan::Kind::Files)
                        return leaveOut("an alternative of its multipart body has the binary property " +
                                        quoteText(property.wireName));
                    fields.fields.push_back(std::move(field));
                }
            }
            return body;
        }
    }
    // An object that allows no fields, or declares none ("properties: {}") and says nothing of
    // others, has nothing to send (as on bodies of GET operations): the operation goes without a
    // body. One that declares nothing may be anything ("format: file" in a multipart body).
    const Schema* schema = media->schema;
    // The flattened property list is already known to be empty here, so what counts is whether the
    // source wrote the key at all. "type: object" with "properties: {}" goes without a body; a
    // bare "type: object" lacks the key and the operation is left out with a warning.
    const bool declaresNone = schema && schema->source && schema->source->isMapping() &&
                              schema->source->find("properties") &&
                              flat.additionalProperties.kind == AdditionalProperties::Kind::Unspecified;
    if (schema && schema->types.single() == SchemaType::Object && flat.complete &&
        (flat.additionalProperties.kind == AdditionalProperties::Kind::Forbidden || declaresNone))
        return std::nullopt;
    return leaveOut("its " + bodyName + " body has no object schema with properties to make fields of");
}

// A sum type whose alternatives are all object models: a form body of the fields of the one held.
bool OperationPlanner::isSumOfObjects(const CppType& type) {
    const std::vector<ModelPlan>& models = m_types.models();
    // The kind is tested first because type.model is used as an index into the models only for a
    // Model type.
    if (type.kind != CppType::Kind::Model || models[type.model].kind != ModelPlan::Kind::OneOf)
        return false;
    return std::all_of(models[type.model].alternatives.begin(), models[type.model].alternatives.end(),
                       [&](const CppType& alternative) {
                           return alternative.kind == CppType::Kind::Model &&
                                  models[alternative.model].kind == ModelPlan::Kind::Object;
                       });
}

BodyFieldPlan OperationPlanner::planField(const FlatProperty& property, const MediaType& media,
                                          bool multipart) {
    BodyFieldPlan field;
    field.wireName = property.wireName;
    field.required = property.required;
    // The context tells the mapper where the value will travel. Fields of url-encoded bodies are
    // mapped as they would be in JSON.
    field.type = m_types.map(property.schema, multipart ? ValueContext::Multipart : ValueContext::Json).type;
    const Encoding* encoding = encodingOf(media, property.wireName);
    if (multipart) {
        if (encoding)
            field.contentType = encoding->contentType;
        // The order of these tests matters: a list of files is recognised before the JSON test, so
        // it becomes Files even if its encoding names a JSON content type. A list of other values
        // becomes one JSON part only when the encoding asks for it; otherwise the field keeps its
        // default kind.
        if (field.type.kind == CppType::Kind::File)
            field.kind = BodyFieldPlan::Kind::File;
        else if (field.type.kind == CppType::Kind::List && field.type.inner().kind == CppType::Kind::File)
            field.kind = BodyFieldPlan::Kind::Files;
        else if (field.type.kind == CppType::Kind::List && mediaKind(field.contentType) == MediaKind::Json &&
                 !field.contentType.empty())
            field.kind = BodyFieldPlan::Kind::JsonPart;
    } else if (encoding) {
        // Style, explode and allowReserved are taken over for url-encoded bodies only, as
        // contentType is for multipart ones. Without an encoding entry the field keeps the
        // defaults of BodyFieldPlan.
        field.style = encoding->style;
        field.explode = encoding->explode;
        field.allowReserved = encoding->allowReserved;
    }
    return field;
}

// Fills the response cases in lookup order, together with the distinct value and error types and
// the Accept header. Sorting pointers leaves the operation's own list untouched, and makes the
// type indexes independent of the document's order.
void OperationPlanner::planResponses(const Operation& operation, OperationPlan& plan) {
    std::vector<const Response*> responses;
    for (const Response& response : operation.responses)
        responses.push_back(&response);
    std::sort(responses.begin(), responses.end(), [](const Response* a, const Response* b) {
        return statusOrder(a->status) < statusOrder(b->status);
    });
    std::vector<std::string> accept;
    for (const Response* response : responses) {
        ResponseCasePlan c;
        c.status = response->status.text;
        // The first character covers both "200" and "2XX". "default" does not match, so its type
        // goes to the error types.
        c.success = !c.status.empty() && c.status[0] == '2';
        const MediaType* media = preferredMedia(response->content, false);
        // A response without content adds no type and no Accept entry, but its case is still
        // recorded below.
        if (media) {
            CppType type;
            switch (effectiveKind(*media)) {
            case MediaKind::Json:
                c.format = BodyFormat::Json;
                type = m_types.map(media->schema).type;
                break;
            case MediaKind::Text:
                c.format = BodyFormat::Text;
                type = CppType::scalar(CppType::Kind::String);
                break;
            default:
                c.format = BodyFormat::File;
                type = CppType::scalar(CppType::Kind::File);
                break;
            }
            // The index refers to one of two separate lists, so it has a meaning only together
            // with c.success: index 0 of a 200 and index 0 of a 404 are different entries.
            c.alternative = alternativeOf(c.success ? plan.valueTypes : plan.errorTypes, type);
            if (std::find(accept.begin(), accept.end(), media->mediaType) == accept.end())
                accept.push_back(media->mediaType);
        }
        plan.responses.push_back(std::move(c));
    }
    // Media types of error responses are included, in status order and without repeats. A 200 with
    // "application/json" and a 404 with "application/problem+json" give "application/json,
    // application/problem+json".
    for (const std::string& mediaType : accept)
        plan.accept += (plan.accept.empty() ? "" : ", ") + mediaType;
}

namespace {

// A stem with a number after it: "get2", and "v1_2" where the stem ends in a digit.
std::string numbered(const std::string& stem, int n) {
    // The first try is the bare stem, so numbering starts at 2. The underscore keeps the second
    // "v1" from becoming "v12", which reads as another name. The stem must not be empty, because
    // back() is called on it; cppName() guarantees that.
    if (n == 1)
        return stem;
    return stem + (std::isdigit(static_cast<unsigned char>(stem.back())) ? "_" : "") + std::to_string(n);
}

} // namespace

// Chooses names in three steps: method and signal, then the nested types, then the arguments. The
// first two reserve their choices in the class scope for the operations that follow; arguments get
// a scope of their own.
void nameOperation(OperationPlan& operation, NameScope& classScope, const std::vector<ModelPlan>& models) {
    const std::string stem = cppName(operation.source->nameParts, NameStyle::Member);
    for (int n = 1;; ++n) {
        const std::string method = numbered(stem, n);
        // Method and signal must be free under the same number. If only "listPetsFinished" is
        // taken, the method moves on as well, giving "listPets2" and "listPets2Finished".
        if (classScope.isTaken(method) || classScope.isTaken(method + "Finished"))
            continue;
        operation.methodName = method;
        operation.signalName = method + "Finished";
        break;
    }
    classScope.reserve(operation.methodName);
    classScope.reserve(operation.signalName);
    // The nested types may meet a model's name (an operation "undoEdit" beside a schema
    // "UndoEditResult"): only they take a number then, the method keeps its name.
    std::string typeStem = operation.methodName;
    typeStem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(typeStem[0])));
    for (int n = 1;; ++n) {
        const std::string type = numbered(typeStem, n);
        // All three names are checked and reserved together, even if only the result is used, so
        // they share a number: with "UndoEditResult" taken they become "UndoEdit2Result",
        // "UndoEdit2Value" and "UndoEdit2Error".
        const std::string names[] = {type + "Result", type + "Value", type + "Error"};
        if (std::any_of(std::begin(names), std::end(names),
                        [&](const std::string& name) { return classScope.isTaken(name); }))
            continue;
        for (const std::string& name : names)
            classScope.reserve(name);
        operation.resultName = names[0];
        // A value or error type of its own is named only when there are several types to choose
        // from; with one or none the name stays empty.
        if (operation.valueTypes.size() > 1)
            operation.valueName = names[1];
        if (operation.errorTypes.size() > 1)
            operation.errorName = names[2];
        break;
    }
    NameScope arguments;
    reserveOperationParameterNames(arguments);
    // An argument with the signal's name would hide the signal inside the method's body.
    arguments.reserve(operation.signalName);
    // A body passed as one value claims its name before the parameters do, so a parameter called
    // "body" becomes "body2". Fields are claimed after the parameters: a field and a parameter
    // both called "id" become "id2" and "id".
    if (operation.body && operation.body->fields.empty())
        operation.body->name = arguments.claim("body");
    for (ParameterPlan& parameter : operation.parameters)
        parameter.name = arguments.claim(cppName(parameter.wireName, NameStyle::Member));
    if (!operation.body)
        return;
    for (BodyFieldPlan& field : operation.body->fields)
        field.name = arguments.claim(cppName(field.wireName, NameStyle::Member));
    // Field lists and model alternatives are in the same order, so one index serves both. These
    // fields are read from a model object, not passed as arguments, so they take the member's name
    // and type from the property with the same wire name and claim nothing in the argument scope.
    for (std::size_t i = 0; i < operation.body->alternatives.size(); ++i) {
        const CppType& alternative = models[operation.body->type.model].alternatives[i];
        const ModelPlan& model = models[alternative.unboxed().model];
        for (BodyFieldPlan& field : operation.body->alternatives[i].fields) {
            for (const PropertyPlan& property : model.properties) {
                if (property.wireName == field.wireName) {
                    field.name = property.name;
                    field.type = property.type;
                }
            }
        }
    }
}

} // namespace VessaOpenApiGen
