/*
 * Builds the model's schemas in two phases. schemaAt follows references to a schema node, creates
 * an empty Schema for it on the first request and queues it; finish then works through the queue
 * and has read fill in the keywords. Reading asks schemaAt for each subschema, which only queues
 * more work, so the queue grows until no new node turns up. Pointers from schemaAt can be stored
 * at once, but what they point to is filled in only after finish has run. Unreadable values are
 * reported and left out, and the rest of the schema is still read.
 */
#include "resolve/SchemaBuilder.h"

#include "resolve/Fields.h"

#include <algorithm>

namespace VessaOpenApiGen {

namespace {

// Keywords that describe without constraining: beside a 3.1 $ref they leave the reference a plain
// one (its users point at the target), where other keywords make a schema of its own.
bool isAnnotation(std::string_view key) {
    // "$ref" is in the list because refHasOwnKeywords tests each member of the mapping, the
    // reference itself included. A key that is not listed counts as a keyword of its own,
    // "default" and unknown names among them.
    return key == "$ref" || key == "description" || key == "summary" || key == "title" || key == "$comment" ||
           key == "deprecated" || key == "readOnly" || key == "writeOnly" || key == "example" ||
           key == "examples" || key.starts_with("x-");
}

// Passed to References::follow as stopAt. {$ref, description} is followed to its target, while
// {$ref, minLength} stops the walk and becomes a Schema. It has to stay a plain function, since
// follow takes a function pointer and uses it as part of its cache key.
bool refHasOwnKeywords(const Node& node) {
    for (const Member& member : node.members()) {
        if (!isAnnotation(member.key))
            return true;
    }
    return false;
}

// Finds the type by comparing with schemaTypeName, so the spellings live in one place. The match
// is exact: "String" gives nothing.
std::optional<SchemaType> schemaTypeFromName(std::string_view name) {
    for (SchemaType type : {SchemaType::Null, SchemaType::Boolean, SchemaType::Integer, SchemaType::Number,
                            SchemaType::String, SchemaType::Array, SchemaType::Object}) {
        if (schemaTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

// A discriminator mapping value is a reference, or the name of a component schema.
bool looksLikeReference(std::string_view value) {
    // A component whose name ends in ".json", ".yaml" or ".yml" is taken for a file here; a name
    // such as "Dog" or "v1.Dog" is looked up among the components.
    return value.find('/') != std::string_view::npos || value.find('#') != std::string_view::npos ||
           value.ends_with(".json") || value.ends_with(".yaml") || value.ends_with(".yml");
}

} // namespace

SchemaBuilder::SchemaBuilder(ApiModel& model, References& references, Diagnostics& diagnostics,
                             OpenApiVersion version, const Node* componentSchemas)
    : m_model(model), m_references(references), m_diagnostics(diagnostics), m_version(version),
      m_componentSchemas(componentSchemas) {}

// Gives one Schema per node: references are followed first, so ten $refs to one component share
// the entry made for its node. The Schema may still be empty on return, because its keywords are
// read by finish.
const Schema* SchemaBuilder::schemaAt(const Node& node) {
    // In 3.0 every keyword beside a $ref is ignored, so the reference is always followed.
    const References::Target target =
        m_references.follow(node, m_version == OpenApiVersion::V3_1 ? refHasOwnKeywords : nullptr);
    if (!target.node)
        return nullptr;
    const Node& schemaNode = *target.node;
    if (const auto found = m_byNode.find(&schemaNode); found != m_byNode.end())
        return found->second;
    // Checked before anything is created, so a value that is no schema leaves no entry in the
    // model.
    if (!schemaNode.isMapping() && !schemaNode.isBool()) {
        m_diagnostics.warning(schemaNode.location(),
                              "a schema must be a mapping (or true or false); this one is "
                              "read as any value");
        return nullptr;
    }
    // The schema list, m_byNode and m_pending all keep this object's address, so the store must
    // not move its elements as it grows.
    Schema& schema = m_model.m_schemaStore.emplace_back();
    schema.source = &schemaNode;
    // Taken before the push, so the index is the schema's own position in the list: 0 for the
    // first.
    schema.index = m_model.m_schemaList.size();
    m_model.m_schemaList.push_back(&schema);
    // Registered before its keywords are read. A schema that contains itself, such as a tree node
    // with children of its own type, then finds this entry instead of making another.
    m_byNode.emplace(&schemaNode, &schema);
    m_pending.emplace_back(&schema, &schemaNode);
    return &schema;
}

void SchemaBuilder::finish() {
    // read can append to m_pending and make it reallocate, so the loop goes by index and the pair
    // is copied out rather than held by reference. m_next keeps its place between calls, so a
    // later finish reads only what was added since.
    while (m_next < m_pending.size()) {
        const auto [schema, node] = m_pending[m_next++];
        read(*schema, *node);
    }
}

// Turns a keyword's list into schemas in document order. The subschemas are only requested here;
// finish reads them.
std::vector<const Schema*> SchemaBuilder::schemaList(const Node& node, std::string_view key) {
    std::vector<const Schema*> out;
    if (const Node* list = sequenceField(node, key, m_diagnostics)) {
        for (const Node* item : list->items()) {
            if (const Schema* schema = schemaAt(*item))
                out.push_back(schema);
        }
    }
    return out;
}

// Fills one schema from its node. It is called once per queued schema, by finish, and does not
// call itself for subschemas, so deep nesting does not deepen the stack.
void SchemaBuilder::read(Schema& schema, const Node& node) {
    if (node.isBool()) {
        schema.booleanSchema = node.toBool();
        return;
    }
    if (References::isReference(node)) {
        // Only a 3.1 $ref with keywords of its own gets here: the target applies as well.
        const References::Target target = m_references.resolve(node);
        if (target.node)
            schema.reference = schemaAt(*target.node);
    }
    readTypes(schema, node);
    schema.format = stringField(node, "format", m_diagnostics);
    schema.title = stringField(node, "title", m_diagnostics);
    schema.description = stringField(node, "description", m_diagnostics);
    schema.deprecated = boolField(node, "deprecated", false, m_diagnostics);
    schema.readOnly = boolField(node, "readOnly", false, m_diagnostics);
    schema.writeOnly = boolField(node, "writeOnly", false, m_diagnostics);
    if (const Node* values = node.find("enum")) {
        if (values->isSequence()) {
            // Set apart from the values, so that an empty "enum" list can be told from no "enum"
            // at all.
            schema.hasEnum = true;
            schema.enumValues.assign(values->items().begin(), values->items().end());
        } else {
            reportIgnored(*values, "enum", "a list", m_diagnostics);
        }
    }
    // Kept as nodes, not as converted values: a null pointer means the keyword is absent, while
    // "const: null" gives a node that holds null.
    schema.constValue = node.find("const");
    schema.defaultValue = node.find("default");
    if (const Node* examples = node.find("examples"); examples && examples->isSequence())
        schema.examples.assign(examples->items().begin(), examples->items().end());
    // 3.0's single example is one of 3.1's examples.
    if (const Node* example = node.find("example"); example && schema.examples.empty())
        schema.examples.push_back(example);
    readObjectKeywords(schema, node);
    readArrayKeywords(schema, node);
    readStringKeywords(schema, node);
    readBounds(schema, node);
    readComposition(schema, node);
    readDiscriminator(schema, node);
}

// Accepts "type" as one name or as a list of names, and adds each known one to the set. A wrong
// name is reported and skipped, so ["string", "text"] leaves just string.
void SchemaBuilder::readTypes(Schema& schema, const Node& node) {
    const Node* type = node.find("type");
    auto add = [&](const Node& name) {
        if (const auto t = schemaTypeFromName(name.text()); t && name.isScalar())
            schema.types.add(*t);
        else
            reportIgnored(name, "type", "one of null, boolean, integer, number, string, array, object",
                          m_diagnostics);
    };
    if (type && type->isSequence()) {
        for (const Node* item : type->items())
            add(*item);
    } else if (type) {
        add(*type);
    }
    // 3.0's nullable is read the 3.1 way; 3.1 documents converted from 3.0 often still carry it.
    const bool nullable = boolField(node, "nullable", false, m_diagnostics);
    // An empty set means no type was given, so adding Null to it would turn "any type" into "only
    // null". With "type: string, nullable: true" the set becomes string and null; without a type
    // only the flag below records it.
    if (nullable && !schema.types.isEmpty())
        schema.types.add(SchemaType::Null);
    schema.nullable = schema.types.nullable() || nullable;
}

void SchemaBuilder::readObjectKeywords(Schema& schema, const Node& node) {
    if (const Node* properties = mappingField(node, "properties", m_diagnostics)) {
        schema.properties.reserve(properties->size());
        for (const Member& member : properties->members()) {
            Property& property = schema.properties.emplace_back();
            property.name = std::string(member.key);
            property.schema = schemaAt(*member.value);
            property.source = member.value;
            // schemaAt follows a plain $ref to the shared target, so a description written beside
            // it would be lost; it belongs to this property alone and is kept there.
            if (References::isReference(*member.value))
                property.description = stringField(*member.value, "description", m_diagnostics);
        }
    }
    schema.required = stringListField(node, "required", m_diagnostics);
    // Done after both the properties and the list are read. A required name without a matching
    // property stays in schema.required and sets no flag.
    for (Property& property : schema.properties)
        property.required =
            std::find(schema.required.begin(), schema.required.end(), property.name) != schema.required.end();
    if (const Node* extra = node.find("additionalProperties")) {
        using Kind = AdditionalProperties::Kind;
        // The boolean form is tried first and needs no Schema; only a mapping goes to schemaAt.
        if (const auto allowed = extra->toBool()) {
            schema.additionalProperties.kind = *allowed ? Kind::Allowed : Kind::Forbidden;
        } else if (extra->isMapping()) {
            // A schema that could not be read allows any value, as it would anywhere else.
            const Schema* extraSchema = schemaAt(*extra);
            schema.additionalProperties = {extraSchema ? Kind::Schema : Kind::Allowed, extraSchema};
        } else {
            reportIgnored(*extra, "additionalProperties", "true, false or a schema", m_diagnostics);
        }
    }
    schema.minProperties = countField(node, "minProperties", m_diagnostics);
    schema.maxProperties = countField(node, "maxProperties", m_diagnostics);
}

void SchemaBuilder::readArrayKeywords(Schema& schema, const Node& node) {
    const Node* items = node.find("items");
    if (items && items->isSequence()) {
        // The older tuple form: "items" as a list, "additionalItems" for the rest.
        schema.prefixItems = schemaList(node, "items");
        if (const Node* rest = node.find("additionalItems"))
            schema.items = schemaAt(*rest);
    } else if (items) {
        schema.items = schemaAt(*items);
    }
    // Read after the tuple form, so "prefixItems" replaces what a list under "items" put there.
    if (node.find("prefixItems"))
        schema.prefixItems = schemaList(node, "prefixItems");
    schema.minItems = countField(node, "minItems", m_diagnostics);
    schema.maxItems = countField(node, "maxItems", m_diagnostics);
    schema.uniqueItems = boolField(node, "uniqueItems", false, m_diagnostics);
}

void SchemaBuilder::readStringKeywords(Schema& schema, const Node& node) {
    schema.minLength = countField(node, "minLength", m_diagnostics);
    schema.maxLength = countField(node, "maxLength", m_diagnostics);
    schema.pattern = stringField(node, "pattern", m_diagnostics);
    schema.contentEncoding = stringField(node, "contentEncoding", m_diagnostics);
    schema.contentMediaType = stringField(node, "contentMediaType", m_diagnostics);
}

void SchemaBuilder::readBounds(Schema& schema, const Node& node) {
    // The inclusive bounds must be read before the exclusive ones, because the 3.0 form below
    // takes its number from them.
    schema.minimum = numberField(node, "minimum", m_diagnostics);
    schema.maximum = numberField(node, "maximum", m_diagnostics);
    schema.multipleOf = numberField(node, "multipleOf", m_diagnostics);
    // 3.0 writes "exclusiveMinimum: true" beside "minimum"; 3.1 writes the bound itself.
    auto exclusive = [&](std::string_view key, std::optional<Number>& inclusive) -> std::optional<Number> {
        const Node* value = node.find(key);
        if (!value)
            return std::nullopt;
        if (const auto flag = value->toBool()) {
            if (!*flag || !inclusive)
                return std::nullopt;
            // Moves the bound over instead of copying it: "minimum: 5" with "exclusiveMinimum:
            // true" ends as exclusiveMinimum 5 and no minimum. With false, or with no minimum to
            // move, nothing changes; "exclusiveMinimum: 5" is read as a number and leaves minimum
            // as it was.
            return std::exchange(inclusive, std::nullopt);
        }
        return numberField(node, key, m_diagnostics);
    };
    schema.exclusiveMinimum = exclusive("exclusiveMinimum", schema.minimum);
    schema.exclusiveMaximum = exclusive("exclusiveMaximum", schema.maximum);
}

void SchemaBuilder::readComposition(Schema& schema, const Node& node) {
    schema.allOf = schemaList(node, "allOf");
    schema.oneOf = schemaList(node, "oneOf");
    schema.anyOf = schemaList(node, "anyOf");
    if (const Node* negated = node.find("not"))
        schema.notSchema = schemaAt(*negated);
}

// Reads the property name and the optional mapping from values to schemas. A missing name is only
// warned about, and the mapping is read all the same.
void SchemaBuilder::readDiscriminator(Schema& schema, const Node& node) {
    const Node* discriminatorNode = mappingField(node, "discriminator", m_diagnostics);
    if (!discriminatorNode)
        return;
    Discriminator& discriminator = schema.discriminator.emplace();
    discriminator.source = discriminatorNode;
    discriminator.propertyName = stringField(*discriminatorNode, "propertyName", m_diagnostics);
    if (discriminator.propertyName.empty())
        m_diagnostics.warning(discriminatorNode->location(), "a discriminator needs a \"propertyName\"");
    const Node* mapping = mappingField(*discriminatorNode, "mapping", m_diagnostics);
    if (!mapping)
        return;
    for (const Member& member : mapping->members()) {
        const std::string_view value = member.value->text();
        const Node* target = nullptr;
        // A mapping that names nothing costs that value, not the document: a warning.
        if (looksLikeReference(value)) {
            target = m_references.resolveReference(value, *member.value, Severity::Warning).node;
        } else if (m_componentSchemas) {
            target = m_componentSchemas->find(value);
            if (!target) {
                m_diagnostics.warning(member.value->location(), "the discriminator value " +
                                                                    quoteText(member.key) +
                                                                    " names no schema: " + quoteText(value));
            }
        }
        // Going through schemaAt gives the same Schema that other references to this target get,
        // and queues it if nothing else has asked for it. A value without a readable target is
        // left out of the mapping.
        if (const Schema* mapped = target ? schemaAt(*target) : nullptr)
            discriminator.mapping.emplace_back(std::string(member.key), mapped);
    }
}

} // namespace VessaOpenApiGen
