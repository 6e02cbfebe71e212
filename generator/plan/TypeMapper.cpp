/*
 * Turns schemas into C++ types and into plans for the models, enumerations and sum types to
 * generate. The constructor finds which schemas extend which discriminator base. map() then looks
 * through aliases, picks a shape and builds the type, adding a model to m_models where one is
 * needed; types refer to models by index. Sum types are filled in at once, while objects and
 * enumerations wait in m_pending until finish() plans them, which may map further schemas and
 * lengthen the queue. So the root schemas are mapped first and finish() is called after them. What
 * fits no C++ type is kept as a JSON value.
 */
#include "plan/TypeMapper.h"

#include "plan/CppLiteral.h"
#include "plan/Names.h"
#include "plan/Summary.h"

#include <algorithm>
#include <set>

namespace VessaOpenApiGen {

namespace {

// Deeper structures of arrays and maps than this are kept as JSON values.
constexpr int kMaxDepth = 64;

// The schema only constrains values another schema types: "required: [a]", "minProperties: 1"...
bool isConstraintOnly(const Schema& schema) {
    // Keywords such as required or a bound are not looked at, since their presence does not make a
    // type. "additionalProperties: false" does count as more than a constraint here, because its
    // kind is neither Unspecified nor Allowed.
    return !schema.booleanSchema && schema.types.isEmpty() && schema.properties.empty() && !schema.items &&
           schema.prefixItems.empty() && !schema.hasEnum && !schema.constValue && schema.allOf.empty() &&
           schema.oneOf.empty() && schema.anyOf.empty() && !schema.reference && !schema.discriminator &&
           schema.format.empty() &&
           (schema.additionalProperties.kind == AdditionalProperties::Kind::Unspecified ||
            schema.additionalProperties.kind == AdditionalProperties::Kind::Allowed);
}

// Only annotations beside a single allOf member or $ref: another name of what it refers to.
const Schema* aliasTarget(const Schema& schema) {
    // Unlike in isConstraintOnly, a required list disqualifies: "allOf: [A], required: [x]"
    // changes A and needs a model of its own. The nullable flag is not tested, so unwrapAlias has
    // to carry it along.
    const bool annotationsOnly =
        !schema.booleanSchema && schema.properties.empty() && schema.required.empty() && !schema.items &&
        schema.prefixItems.empty() && !schema.hasEnum && !schema.constValue && schema.oneOf.empty() &&
        schema.anyOf.empty() && !schema.notSchema && !schema.discriminator && schema.format.empty() &&
        schema.additionalProperties.kind == AdditionalProperties::Kind::Unspecified;
    if (!annotationsOnly)
        return nullptr;
    const Schema* target = nullptr;
    // Exactly one target must exist. Two allOf members, or an allOf beside a $ref, add up to
    // something new and give null.
    if (schema.allOf.size() == 1 && !schema.reference)
        target = schema.allOf.front();
    else if (schema.allOf.empty() && schema.reference)
        target = schema.reference;
    if (!target)
        return nullptr;
    // "type: object" beside a $ref to an object says nothing new; any other type would.
    if (!schema.types.isEmpty() && !(schema.types == target->types))
        return schema.types.single() == SchemaType::Object && target->types.isEmpty() ? target : nullptr;
    return target;
}

// The members whose constraints a schema adds up: its allOf, and a 3.1 $ref beside keywords.
std::vector<const Schema*> mergedMembers(const Schema& schema) {
    // The $ref goes last, so in flatten() a property it declares replaces one of the same name
    // from an allOf member. Entries may be null, and callers check for that.
    std::vector<const Schema*> members(schema.allOf.begin(), schema.allOf.end());
    if (schema.reference)
        members.push_back(schema.reference);
    return members;
}

// The first line of a text, for a one-line comment.

std::string schemaComment(const Schema& schema) {
    std::string text = summaryLine(schema.title);
    if (text.empty())
        text = summaryLine(schema.description);
    return text;
}

// The value a required scalar member starts with, so that no member is left uninitialized.
std::string zeroLiteral(const CppType& type) {
    switch (type.kind) {
    case CppType::Kind::Bool:
        return "false";
    case CppType::Kind::Float:
        return "0.0f";
    case CppType::Kind::Double:
        return "0.0";
    default:
        return "0";
    }
}

// The result refers into the argument and lives no longer than it. Lists and maps are not peeled,
// so a list of strings stays a list. initializerFor compares addresses to learn whether there was
// a wrapper at all.
const CppType& innermost(const CppType& type) {
    const CppType* t = &type;
    while (t->kind == CppType::Kind::Optional || t->kind == CppType::Kind::Nullable ||
           t->kind == CppType::Kind::Box)
        t = &t->inner();
    return *t;
}

} // namespace

TypeMapper::TypeMapper(const ApiModel& model, Diagnostics& diagnostics)
    : m_model(model), m_diagnostics(diagnostics) {
    // The schemas that extend a discriminator's schema: those that name it in their allOf, and
    // those its mapping names.
    const auto isBaseCandidate = [](const Schema* s) {
        // With a oneOf or anyOf the schema lists its alternatives itself, so it needs no search
        // for subtypes.
        return s && s->discriminator && s->oneOf.empty() && s->anyOf.empty();
    };
    for (const Schema* schema : model.schemas()) {
        for (const Schema* member : mergedMembers(*schema)) {
            // A schema that refers to itself must not become its own subtype; the same test guards
            // the mapping below.
            if (isBaseCandidate(member) && member != schema)
                m_subtypes[member].push_back(schema);
        }
        if (isBaseCandidate(schema)) {
            for (const auto& [value, target] : schema->discriminator->mapping) {
                if (target && target != schema)
                    m_subtypes[schema].push_back(target);
            }
        }
    }
    for (auto& [base, subtypes] : m_subtypes) {
        // false sorts before true, so named components come ahead of inline schemas, then the name
        // decides. mapSum takes the alternatives in this order, which therefore does not hang on
        // pointer values.
        std::sort(subtypes.begin(), subtypes.end(), [](const Schema* a, const Schema* b) {
            return std::make_pair(a->componentName.empty(), a->name) <
                   std::make_pair(b->componentName.empty(), b->name);
        });
        subtypes.erase(std::unique(subtypes.begin(), subtypes.end()), subtypes.end());
    }
}

void TypeMapper::warnOnce(const Schema& schema, const std::string& message) {
    // The key is the schema alone, not the message: the first warning about a schema is reported
    // and a later one with another text is dropped.
    if (m_warned.insert(&schema).second)
        m_diagnostics.warning(schema.location(), message);
}

bool TypeMapper::isDiscriminatorBase(const Schema& schema) const {
    // A discriminator that no schema extends does not make a base; such a schema goes on to be
    // judged as an ordinary object.
    return schema.discriminator && schema.oneOf.empty() && schema.anyOf.empty() && m_subtypes.count(&schema);
}

// Follows a chain of aliases to the schema that really defines something. nullable gathers the
// flags of the aliases passed on the way, but not that of the schema returned, which the caller
// has to add.
const Schema* TypeMapper::unwrapAlias(const Schema* schema, bool& nullable) const {
    std::unordered_set<const Schema*> seen;
    while (schema) {
        const Schema* target = aliasTarget(*schema);
        // Stopping before a discriminator base keeps a subtype that adds nothing, "Cat: allOf:
        // [Pet]", a type of its own instead of turning it into the sum of all pets. The seen set
        // ends a ring of aliases: from A to B and back to A, the second visit to A stops the loop.
        if (!target || isDiscriminatorBase(*target) || !seen.insert(schema).second)
            break;
        nullable = nullable || schema->nullable;
        schema = target;
    }
    return schema;
}

// The first schema on the stack that says something about its type decides. Members are looked at
// only when a schema has no type, no properties and no schema for additional properties. The last
// member pushed is popped first, so for "allOf: [a string, an object]" the object decides and the
// answer is true; flatten() then marks the result as incomplete because of the string.
bool TypeMapper::isObjectLike(const Schema& schema) const {
    std::vector<const Schema*> stack{&schema};
    std::unordered_set<const Schema*> seen{&schema};
    while (!stack.empty()) {
        const Schema& s = *stack.back();
        stack.pop_back();
        if (const auto type = s.types.single())
            return *type == SchemaType::Object;
        if (!s.types.isEmpty())
            return false;
        if (!s.properties.empty() || s.additionalProperties.kind == AdditionalProperties::Kind::Schema)
            return true;
        for (const Schema* member : mergedMembers(s)) {
            if (member && seen.insert(member).second)
                stack.push_back(member);
        }
    }
    return false;
}

FlatObject TypeMapper::flatten(const Schema& schema) const {
    FlatObject out;
    // The schema and its merged members, members first (depth first, each once), so that what a
    // schema says itself wins over what it takes from its members.
    std::vector<const Schema*> order;
    // An explicit stack replaces recursion: next is the member to visit when the walk comes back
    // to the frame, and a frame is written to order once its members are done. For C with allOf
    // [A, B], where A has allOf [Base], the order is Base, A, B, C.
    struct Frame {
        const Schema* schema;
        std::vector<const Schema*> members;
        std::size_t next = 0;
    };
    std::vector<Frame> stack{{&schema, mergedMembers(schema)}};
    std::unordered_set<const Schema*> seen{&schema};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.members.size()) {
            const Schema* member = top.members[top.next++];
            // push_back can move the frames, so top must not be used after it; the next round
            // fetches it again.
            if (member && seen.insert(member).second)
                stack.push_back({member, mergedMembers(*member)});
            continue;
        }
        order.push_back(top.schema);
        stack.pop_back();
    }
    // A sorted map, so the properties come out by wire name and not in document order. planObject
    // hands out member names in that order, which keeps them stable when properties are
    // rearranged.
    std::map<std::string, FlatProperty> byName;
    std::set<std::string, std::less<>> required;
    for (const Schema* s : order) {
        // A member that is, say, a string cannot add properties. The flag lets planObject warn and
        // keep the unmodelled members. The starting schema is exempt.
        if (s != &schema && !s->acceptsAnything() && !isConstraintOnly(*s) && !isObjectLike(*s))
            out.complete = false;
        for (const Property& property : s->properties) {
            // A later schema replaces the whole entry, schema and description together, and does
            // not merge the two declarations.
            FlatProperty& flat = byName[property.name];
            flat.wireName = property.name;
            flat.schema = property.schema;
            flat.description = property.description;
            flat.source = &property;
        }
        // Required names are a union over all schemas, so one may require what another declares:
        // "allOf: [Base], required: [id]" makes Base's id required. A required name that no schema
        // declares produces no property.
        required.insert(s->required.begin(), s->required.end());
        if (s->additionalProperties.kind != AdditionalProperties::Kind::Unspecified)
            out.additionalProperties = s->additionalProperties;
    }
    for (auto& [name, property] : byName) {
        property.required = required.count(name) > 0;
        out.properties.push_back(std::move(property));
    }
    return out;
}

// Picks the way a schema is mapped. The order of the tests is the rule: an enumeration wins over a
// oneOf beside it, a sum over an object, and an object over a const. mapUncached has one branch
// for each result.
TypeMapper::Shape TypeMapper::shapeOf(const Schema& schema) const {
    if (schema.booleanSchema)
        return Shape::Any;
    if (schema.hasEnum && !schema.enumValues.empty())
        return Shape::Enum;
    if (!schema.oneOf.empty() || !schema.anyOf.empty()) {
        // Alternatives that only constrain do not make a sum: properties a and b with "oneOf:
        // [{required: [a]}, {required: [b]}]" pass on to the tests below and become an object. A
        // null member counts as a constraint too.
        const bool constraintsOnly =
            std::all_of(schema.oneOf.begin(), schema.oneOf.end(),
                        [](const Schema* s) { return !s || isConstraintOnly(*s); }) &&
            std::all_of(schema.anyOf.begin(), schema.anyOf.end(),
                        [](const Schema* s) { return !s || isConstraintOnly(*s); });
        if (!constraintsOnly) {
            if (!schema.properties.empty())
                return Shape::Any;
            return Shape::Sum;
        }
    }
    // This has to come before the object test, since a base usually has properties of its own and
    // would be taken for a plain object.
    if (isDiscriminatorBase(schema))
        return Shape::Sum;
    if (isObjectLike(schema)) {
        const FlatObject flat = flatten(schema);
        if (!flat.properties.empty())
            return Shape::Object;
        // A bare "type: object" tells nothing about its members and is kept as JSON rather than as
        // an empty model.
        return flat.additionalProperties.kind == AdditionalProperties::Kind::Schema ? Shape::Map : Shape::Any;
    }
    if (schema.constValue)
        return Shape::Scalar;
    if (const auto type = schema.types.single())
        return *type == SchemaType::Array ? Shape::Array : Shape::Scalar;
    if (!schema.types.isEmpty())
        return Shape::Any;
    // Without a type, items or prefixItems still mean an array. With prefixItems alone, items is
    // null and the elements become JSON values.
    if (schema.items || !schema.prefixItems.empty())
        return Shape::Array;
    if (!schema.format.empty())
        return Shape::Scalar;
    return Shape::Any;
}

TypeMapper::Mapped TypeMapper::map(const Schema* schema, ValueContext context) {
    return mapAt(schema, context, 0);
}

TypeMapper::Mapped TypeMapper::mapAt(const Schema* schema, ValueContext context, int depth) {
    if (!schema)
        return {};
    // The context is part of the key because a binary string is a file in a multipart body and
    // bytes elsewhere.
    const auto key = std::make_pair(schema, context);
    if (const auto found = m_cache.find(key); found != m_cache.end())
        return found->second;
    // This result and the one for a cycle below are not cached: they depend on the path that led
    // here, and the same schema reached another way may still get its full type.
    if (depth > kMaxDepth) {
        warnOnce(*schema, "this schema is nested too deeply; its values are kept as JSON values");
        return {};
    }
    // Set while a schema is being mapped, to catch one that comes back to itself: an array whose
    // items are the same array becomes a list of JSON values. Objects do not run into this through
    // their properties, as those are mapped later by finish().
    if (!m_inProgress.insert(schema).second) {
        warnOnce(*schema, "this schema holds itself through arrays, maps or sum types only; its values are "
                          "kept as JSON values there");
        return {};
    }
    const Mapped mapped = mapUncached(schema, context, depth);
    m_inProgress.erase(schema);
    m_cache.emplace(key, mapped);
    return mapped;
}

TypeMapper::Mapped TypeMapper::mapUncached(const Schema* schema, ValueContext context, int depth) {
    bool nullable = false;
    const Schema* s = unwrapAlias(schema, nullable);
    // The target does the mapping, so an alias shares its model instead of adding a second one.
    // Being nullable belongs to the use: a nullable alias of a plain string gives a nullable
    // string, and the string itself stays as it was.
    if (s != schema && s) {
        Mapped target = mapAt(s, context, depth + 1);
        target.nullable = target.nullable || nullable || schema->nullable;
        return target;
    }
    nullable = schema->nullable;
    // The cache misses when the same schema comes with another context; without this lookup it
    // would get a second model.
    if (const auto found = m_modelOf.find(schema); found != m_modelOf.end())
        return {CppType::modelType(found->second), nullable};
    Mapped mapped;
    switch (shapeOf(*schema)) {
    case Shape::Any:
        if (!schema->oneOf.empty() || !schema->anyOf.empty())
            warnOnce(*schema,
                     "a oneOf or anyOf beside properties is not modelled; its values are kept as JSON "
                     "values");
        else if (schema->types.types().size() > 2 ||
                 (schema->types.types().size() == 2 && !schema->types.nullable()))
            warnOnce(*schema, "a value of several types is kept as a JSON value");
        return {CppType{}, nullable};
    case Shape::Enum:
        mapped = mapEnum(*schema);
        break;
    case Shape::Sum:
        mapped = mapSum(*schema, depth);
        break;
    case Shape::Object:
        return {CppType::modelType(addModel(*schema, ModelPlan::Kind::Object)), nullable};
    case Shape::Map: {
        const FlatObject flat = flatten(*schema);
        // Map values are mapped in the Json context whatever surrounds the map, so a binary value
        // here becomes bytes and not a file.
        const Mapped value = mapAt(flat.additionalProperties.schema, ValueContext::Json, depth + 1);
        // A JSON value can hold null itself, so wrapping it in Nullable would say the same thing
        // twice. Arrays below follow the same rule.
        CppType element = value.nullable && value.type.kind != CppType::Kind::Json
                              ? CppType::wrap(CppType::Kind::Nullable, value.type)
                              : value.type;
        return {CppType::wrap(CppType::Kind::Map, std::move(element)), nullable};
    }
    case Shape::Array: {
        // The context is passed on, so an array of binary strings in a multipart body becomes a
        // list of files.
        const Mapped item = mapAt(schema->items, context, depth + 1);
        CppType element = item.nullable && item.type.kind != CppType::Kind::Json
                              ? CppType::wrap(CppType::Kind::Nullable, item.type)
                              : item.type;
        return {CppType::wrap(CppType::Kind::List, std::move(element)), nullable};
    }
    case Shape::Scalar:
        mapped = mapScalar(*schema, context);
        break;
    }
    mapped.nullable = mapped.nullable || nullable;
    return mapped;
}

TypeMapper::Mapped TypeMapper::mapScalar(const Schema& schema, ValueContext context) {
    using Kind = CppType::Kind;
    std::optional<SchemaType> type = schema.types.single();
    const std::string& format = schema.format;
    // A const without a declared type lends its own: "const: 5" maps to Int64, "const: 1.5" to
    // Double. A declared type is not overruled.
    if (!type && schema.constValue) {
        switch (schema.constValue->scalarType()) {
        case Node::ScalarType::String:
            type = SchemaType::String;
            break;
        case Node::ScalarType::Integer:
            type = SchemaType::Integer;
            break;
        case Node::ScalarType::Float:
            type = SchemaType::Number;
            break;
        case Node::ScalarType::Bool:
            type = SchemaType::Boolean;
            break;
        case Node::ScalarType::Null:
            return {CppType{}, true};
        }
        // An object or array as const has no scalar type to offer, so whatever the switch chose is
        // thrown away and JSON remains.
        if (!schema.constValue->isScalar())
            return {};
    }
    // The format is the last hint: int64 alone means an integer, while date or uuid alone falls to
    // String here and finds its kind in the switch below.
    if (!type) {
        if (format == "int32" || format == "int64")
            type = SchemaType::Integer;
        else if (format == "float" || format == "double")
            type = SchemaType::Number;
        else
            type = SchemaType::String;
    }
    switch (*type) {
    case SchemaType::Boolean:
        return {CppType::scalar(Kind::Bool)};
    case SchemaType::Integer:
        // An integer is 64 bits wide unless the format says int32, so a missing or unknown format
        // does not narrow the values.
        return {CppType::scalar(format == "int32" ? Kind::Int32 : Kind::Int64)};
    case SchemaType::Number:
        return {CppType::scalar(format == "float" ? Kind::Float : Kind::Double)};
    case SchemaType::String:
        if (format == "date")
            return {CppType::scalar(Kind::Date)};
        if (format == "date-time")
            return {CppType::scalar(Kind::DateTime)};
        if (format == "uuid")
            return {CppType::scalar(Kind::Uuid)};
        if (format == "byte" || schema.contentEncoding == "base64")
            return {CppType::scalar(Kind::Bytes)};
        if (format == "binary")
            return {CppType::scalar(context == ValueContext::Multipart ? Kind::File : Kind::Bytes)};
        return {CppType::scalar(Kind::String)};
    case SchemaType::Null:
        return {CppType{}, true};
    case SchemaType::Array:
    case SchemaType::Object:
        break;
    }
    return {};
}

TypeMapper::Mapped TypeMapper::mapEnum(const Schema& schema) {
    bool nullable = false;
    bool allStrings = true;
    bool allIntegers = true;
    std::size_t count = 0;
    for (const Node* value : schema.enumValues) {
        // null is no enumerator; it makes the type nullable. ["a", "b", null] gives a nullable
        // enumeration of two values.
        if (value->isNull()) {
            nullable = true;
            continue;
        }
        ++count;
        allStrings = allStrings && value->isString();
        // The literal is tested here because planEnum later takes it without asking again. An
        // integer beyond 64 bits clears the flag.
        allIntegers = allIntegers && value->isScalar() && value->scalarType() == Node::ScalarType::Integer &&
                      cppIntegerLiteral(value->text(), false);
    }
    const std::optional<SchemaType> type = schema.types.single();
    ModelPlan::Kind kind;
    // Nothing but null, or a declared type such as number or boolean, leaves no enumeration to
    // build: [0.5, 1] of type number becomes a plain Double and the list of values is not kept.
    if (count == 0 || (type && *type != SchemaType::String && *type != SchemaType::Integer)) {
        Mapped scalar = mapScalar(schema, ValueContext::Json);
        scalar.nullable = scalar.nullable || nullable;
        return scalar;
    }
    // A declared string type decides even if a value is written as a number; without a single
    // declared type, the values themselves must all be strings.
    if (type == SchemaType::String || (!type && allStrings)) {
        kind = ModelPlan::Kind::StringEnum;
    } else if (allIntegers) {
        kind = ModelPlan::Kind::IntegerEnum;
    } else {
        warnOnce(schema, type ? "an integer enumeration with values that are no 64-bit integers is read as "
                                "plain integers"
                              : "an enumeration of values of several types is kept as a JSON value");
        // A type that is set can only be Integer at this point, the others having left above.
        return {type ? CppType::scalar(CppType::Kind::Int64) : CppType{}, nullable};
    }
    return {CppType::modelType(addModel(schema, kind)), nullable};
}

// Builds a sum type from the oneOf and anyOf members, or from the subtypes of a discriminator
// base. Unlike the other models it is complete on return and does not wait for finish(). The
// members are mapped before the model is added, so the models among its alternatives have lower
// indices than the sum.
TypeMapper::Mapped TypeMapper::mapSum(const Schema& schema, int depth) {
    const bool base = isDiscriminatorBase(schema);
    std::vector<const Schema*> members;
    if (base) {
        members = m_subtypes.at(&schema);
    } else {
        members.assign(schema.oneOf.begin(), schema.oneOf.end());
        members.insert(members.end(), schema.anyOf.begin(), schema.anyOf.end());
    }
    bool nullable = false;
    // A member that takes any value (not only null): the sum is never just its one typed member.
    bool anyValue = false;
    std::vector<CppType> alternatives;
    // Each member's alternative, for the discriminator's mapping: -1 when it has none.
    std::vector<std::pair<const Schema*, int>> memberAlternatives;
    for (const Schema* member : members) {
        if (!member || isConstraintOnly(*member))
            continue;
        const Mapped mapped = mapAt(member, ValueContext::Json, depth + 1);
        nullable = nullable || mapped.nullable;
        // Any value, or only null: the raw JSON the sum type keeps when no alternative fits.
        if (mapped.type.kind == CppType::Kind::Json) {
            // Only a member whose sole type is null leaves the flag alone; it adds nothing but
            // nullable.
            anyValue = anyValue || !(member->types.nullable() && member->types.types().size() == 1);
            memberAlternatives.emplace_back(member, -1);
            continue;
        }
        // Members with the same C++ type share an alternative, because the sum could not tell them
        // apart. Two strings of different length limits around an integer give the alternatives
        // String and Int64 and the member entries 0, 1, 0.
        auto found = std::find(alternatives.begin(), alternatives.end(), mapped.type);
        if (found == alternatives.end())
            found = alternatives.insert(alternatives.end(), mapped.type);
        memberAlternatives.emplace_back(member, static_cast<int>(found - alternatives.begin()));
    }
    if (alternatives.empty())
        return {CppType{}, nullable};
    // "oneOf: [string, null]" comes out as a nullable string without a model. A base with one
    // subtype keeps its sum type.
    if (alternatives.size() == 1 && !base)
        // GitHub's deployment payload, "oneOf: [{type: object}, {type: string}]", is any JSON.
        return {anyValue ? CppType{} : alternatives.front(), nullable};
    const std::size_t index = addModel(schema, ModelPlan::Kind::OneOf);
    m_models[index].alternatives = std::move(alternatives);

    // The discriminator: the schema's own, else the one every alternative takes from a common base.
    const Discriminator* discriminator = schema.discriminator ? &*schema.discriminator : nullptr;
    if (!discriminator) {
        const Schema* common = nullptr;
        bool shared = !memberAlternatives.empty();
        for (const auto& [member, alternative] : memberAlternatives) {
            const Schema* found = nullptr;
            for (const Schema* m : mergedMembers(*member)) {
                if (m && m->discriminator && m->oneOf.empty() && m->anyOf.empty())
                    found = m;
            }
            // All members must extend the same base directly. Cat and Dog with allOf [Pet] share
            // Pet's discriminator; one member without a base, a null type included, clears shared
            // for good.
            shared = shared && found && (!common || common == found);
            common = found;
        }
        if (shared && common)
            discriminator = &*common->discriminator;
    }
    if (!discriminator)
        return {CppType::modelType(index), nullable};

    ModelPlan& plan = m_models[index];
    plan.discriminatorProperty = discriminator->propertyName;
    std::map<std::string, int> mapping;
    // Implicit values first (a component's name names it), then the explicit ones over them.
    for (const auto& [member, alternative] : memberAlternatives) {
        // emplace keeps the first entry if two members have the same component name.
        if (alternative >= 0 && !member->componentName.empty())
            mapping.emplace(member->componentName, alternative);
    }
    for (const auto& [value, target] : discriminator->mapping) {
        int alternative = -1;
        for (const auto& [member, a] : memberAlternatives) {
            if (member == target)
                alternative = a;
        }
        // A mapped schema may be missing from the members and still have the type of one, for
        // instance as an alias, so the types are compared. Mapping it can add models, which is why
        // m_models[index] is looked up after the call and not before.
        if (alternative < 0 && target) {
            const Mapped mapped = mapAt(target, ValueContext::Json, depth + 1);
            const auto& alternativesNow = m_models[index].alternatives;
            const auto found = std::find(alternativesNow.begin(), alternativesNow.end(), mapped.type);
            if (found != alternativesNow.end())
                alternative = static_cast<int>(found - alternativesNow.begin());
        }
        if (alternative >= 0)
            mapping[value] = alternative;
        else
            m_diagnostics.warning(discriminator->location(),
                                  "the discriminator value " + quoteText(value) +
                                      " names a schema that is none of the alternatives; it is left out");
    }
    // Fetched again, since plan may not have survived the mapping above.
    ModelPlan& planNow = m_models[index];
    planNow.mapping.assign(mapping.begin(), mapping.end());
    // A model that one value alone names starts with it, so that a value made in code says what it is.
    std::map<int, int> valuesPerAlternative;
    // Implicit names count too. For Cat and Dog with the mapping {cat: Cat} the entries are Cat,
    // Dog and cat: Cat has two values and gets no start value, while Dog has one and starts with
    // "Dog".
    for (const auto& [value, alternative] : planNow.mapping)
        ++valuesPerAlternative[alternative];
    for (const auto& [value, alternative] : planNow.mapping) {
        const CppType& type = planNow.alternatives[static_cast<std::size_t>(alternative)];
        if (valuesPerAlternative[alternative] == 1 && type.kind == CppType::Kind::Model &&
            m_models[type.model].kind == ModelPlan::Kind::Object)
            m_discriminatorValue.emplace(type.model, std::make_pair(planNow.discriminatorProperty, value));
    }
    return {CppType::modelType(index), nullable};
}

// The index is the lasting handle of a model, as references into m_models may not outlive the next
// call. m_modelOf is filled before any property is mapped, so an object with a property of its own
// type finds itself there. Sums are not queued because mapSum fills them.
std::size_t TypeMapper::addModel(const Schema& schema, ModelPlan::Kind kind) {
    const std::size_t index = m_models.size();
    ModelPlan plan;
    plan.kind = kind;
    plan.schema = &schema;
    plan.comment = schemaComment(schema);
    m_models.push_back(std::move(plan));
    m_modelOf.emplace(&schema, index);
    if (kind != ModelPlan::Kind::OneOf)
        m_pending.push_back(index);
    return index;
}

// Runs until the queue is dry, not over a fixed count: planObject maps the property types, and
// each new object or enumeration among them joins the end.
void TypeMapper::finish() {
    while (!m_pending.empty()) {
        const std::size_t index = m_pending.front();
        m_pending.pop_front();
        if (m_models[index].kind == ModelPlan::Kind::Object)
            planObject(index);
        else
            planEnum(index);
    }
}

// Gives the C++ text for a const or default. An empty result means no initializer and is no error:
// null, lists, dates and models end there, as does a value that does not suit the type, such as
// 1.5 for an integer member.
std::string TypeMapper::initializerFor(const Node& value, const CppType& type) const {
    using Kind = CppType::Kind;
    const CppType& inner = innermost(type);
    if (!value.isScalar() || value.isNull())
        return {};
    switch (inner.kind) {
    case Kind::String:
        // A literal converts to VString, but not on through a second conversion to a wrapper.
        return &inner == &type ? cppStringLiteral(value.text())
                               : "VString(" + cppStringLiteral(value.text()) + ")";
    case Kind::Int32:
    case Kind::Int64:
        if (value.scalarType() == Node::ScalarType::Integer)
            return cppIntegerLiteral(value.text(), inner.kind == Kind::Int32).value_or("");
        return {};
    case Kind::Float:
    case Kind::Double:
        if (value.isNumber())
            return cppFloatingLiteral(value.text(), inner.kind == Kind::Float).value_or("");
        return {};
    case Kind::Bool:
        if (const auto b = value.toBool())
            return *b ? "true" : "false";
        return {};
    default:
        return {};
    }
}

void TypeMapper::planObject(std::size_t index) {
    const Schema& schema = *m_models[index].schema;
    const FlatObject flat = flatten(schema);
    if (!flat.complete)
        warnOnce(schema, "an allOf member of this schema is no object; the members it adds are kept in "
                         "additionalProperties");
    NameScope scope;
    reserveModelMemberNames(scope);
    std::vector<PropertyPlan> properties;
    const auto discriminator = m_discriminatorValue.find(index);
    for (const FlatProperty& flatProperty : flat.properties) {
        // Each property starts again at depth 0, so the nesting limit applies to arrays, maps and
        // sums within one property and not to a chain of objects.
        const Mapped mapped = map(flatProperty.schema);
        PropertyPlan property;
        property.wireName = flatProperty.wireName;
        property.name = scope.claim(cppName(flatProperty.wireName, NameStyle::Member));
        property.required = flatProperty.required;
        const CppType& type = mapped.type;
        // A JSON member needs no wrapper, as it can be null and, when optional, starts as
        // Undefined. Otherwise nullable is tested before optional: a nullable string becomes
        // Nullable whether it is required or not, an optional one Optional, and only a required
        // one that is not nullable stays bare.
        if (type.kind == CppType::Kind::Json) {
            property.type = type;
            if (!property.required)
                property.initializer = "VJsonValue::Undefined";
        } else if (mapped.nullable) {
            property.type = CppType::wrap(CppType::Kind::Nullable, type);
        } else if (!property.required) {
            property.type = CppType::wrap(CppType::Kind::Optional, type);
        } else {
            property.type = type;
        }
        const Schema* valueSchema = flatProperty.schema;
        bool nullableUnused = false;
        valueSchema = valueSchema ? unwrapAlias(valueSchema, nullableUnused) : nullptr;
        const Node* initial = nullptr;
        // A const holds for optional members too, as it is the one value allowed. A default
        // presets required members only; an optional one starts unset and has its default told in
        // the comment.
        if (valueSchema && valueSchema->constValue)
            initial = valueSchema->constValue;
        else if (valueSchema && valueSchema->defaultValue && property.required)
            initial = valueSchema->defaultValue;
        if (initial && type.kind != CppType::Kind::Json) {
            // The text of the value is kept here because the enumerator names are made by
            // planEnum, whose turn may come later.
            if (type.kind == CppType::Kind::Model && m_models[type.model].kind != ModelPlan::Kind::Object &&
                m_models[type.model].kind != ModelPlan::Kind::OneOf && initial->isScalar())
                property.initialEnumValue = std::string(initial->text());
            else
                property.initializer = initializerFor(*initial, property.type);
        }
        if (discriminator != m_discriminatorValue.end() && discriminator->second.first == property.wireName &&
            property.initializer.empty() && property.initialEnumValue.empty() &&
            innermost(property.type).kind == CppType::Kind::String)
            property.initializer = cppStringLiteral(discriminator->second.second);
        // What the property says; else what its schema says, unless that is a component with a
        // comment of its own.
        property.comment = summaryLine(flatProperty.description);
        if (property.comment.empty() && valueSchema && valueSchema->componentName.empty())
            property.comment = schemaComment(*valueSchema);
        // Comes after the other sources, so that zero does not displace a const or a default.
        if (property.initializer.empty() && property.initialEnumValue.empty() && property.type.isScalar())
            property.initializer = zeroLiteral(property.type);
        // A description "Page size" with the default 20 reads "Page size. Default: 20."
        if (!property.required && valueSchema && valueSchema->defaultValue &&
            valueSchema->defaultValue->isScalar()) {
            if (!property.comment.empty() && property.comment.back() != '.')
                property.comment += '.';
            property.comment += std::string(property.comment.empty() ? "" : " ") +
                                "Default: " + std::string(valueSchema->defaultValue->text()) + ".";
        }
        properties.push_back(std::move(property));
    }
    // Left empty, the model keeps no additional properties. A schema gives them a type; an
    // explicit permission, or an allOf member that is no object, keeps them as JSON values.
    std::optional<CppType> additional;
    if (flat.additionalProperties.kind == AdditionalProperties::Kind::Schema) {
        const Mapped value = map(flat.additionalProperties.schema);
        additional = value.nullable && value.type.kind != CppType::Kind::Json
                         ? CppType::wrap(CppType::Kind::Nullable, value.type)
                         : value.type;
    } else if (flat.additionalProperties.kind == AdditionalProperties::Kind::Allowed || !flat.complete) {
        additional = CppType{};
    }
    // Looked up only now, because the map() calls above may have added models.
    ModelPlan& plan = m_models[index];
    plan.properties = std::move(properties);
    plan.additionalProperties = std::move(additional);
}

void TypeMapper::planEnum(std::size_t index) {
    const Schema& schema = *m_models[index].schema;
    const bool integers = m_models[index].kind == ModelPlan::Kind::IntegerEnum;
    // x-enum-varnames (or x-enumNames) give the values names of their own.
    std::vector<std::string> givenNames;
    for (const char* extension : {"x-enum-varnames", "x-enumNames"}) {
        const Node* names = schema.extension(extension);
        // The names are matched by position with null entries counted, so [1, 2, null] needs three
        // names. A list of another length is passed over and the second extension gets its chance.
        if (names && names->isSequence() && names->size() == schema.enumValues.size()) {
            for (const Node* name : names->items())
                givenNames.emplace_back(name->isScalar() ? std::string(name->text()) : std::string());
            break;
        }
    }
    NameScope scope;
    scope.reserve("Unknown");
    scope.reserve("Value");
    std::set<std::string> seen;
    std::vector<EnumValuePlan> values;
    for (std::size_t i = 0; i < schema.enumValues.size(); ++i) {
        const Node& value = *schema.enumValues[i];
        if (value.isNull())
            continue;
        if (!value.isScalar()) {
            warnOnce(schema, "an enumeration value that is no scalar is left out");
            continue;
        }
        std::string wire(value.text());
        // mapEnum chose IntegerEnum only after each value that is not null gave a literal, so
        // there is one to take here.
        if (integers)
            wire = *cppIntegerLiteral(wire, false);
        // Repeated values are dropped by their wire text, before a name is claimed for them.
        if (!seen.insert(wire).second)
            continue;
        // An empty or missing given name falls back to the value itself.
        std::string raw = i < givenNames.size() && !givenNames[i].empty() ? givenNames[i] : wire;
        // A C++ name cannot hold a minus sign, so "-1" is turned into "Minus1", which also keeps
        // it apart from 1.
        if (integers && raw.starts_with('-'))
            raw = "Minus" + raw.substr(1);
        values.push_back({scope.claim(cppName(raw, NameStyle::Type)), std::move(wire)});
    }
    m_models[index].values = std::move(values);
}

} // namespace VessaOpenApiGen
