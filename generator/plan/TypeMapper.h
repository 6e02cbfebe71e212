// TypeMapper: from schemas to C++ types, and the models they need. A schema becomes
//   - a model class: an object with properties (allOf flattened into it), an open enumeration of
//     strings or integers, or a sum type (oneOf/anyOf; a discriminator with the schemas that
//     extend it through allOf);
//   - or a structural type: a scalar by type and format, VList of its items, VMap of its
//     additionalProperties, or VJsonValue for anything else (any value, several types, what the
//     runtime cannot express: reported where it loses typing).
// Models are found as types are asked for and planned in finish(), so walking a schema never
// recurses into a model: recursion happens only through arrays, maps and aliases, with a set of
// the schemas in progress and a depth limit.
// Thread-safety: used by the planning thread.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/ApiModel.h"
#include "plan/Plan.h"

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VessaOpenApiGen {

// Where a value goes, which decides how binary strings are held.
enum class ValueContext {
    Json,      // a JSON body, a model, a parameter: binary as VByteArray (Base64)
    Multipart, // a part of a multipart body: binary as VOAIHttpFileElement
};

// A property of an object schema, allOf members merged in.
struct FlatProperty {
    std::string wireName;
    const Schema* schema = nullptr;
    bool required = false;
    std::string description; // written beside a $ref; else the schema's
    const Property* source = nullptr;
};

struct FlatObject {
    std::vector<FlatProperty> properties; // sorted by wire name
    AdditionalProperties additionalProperties;
    bool complete = true; // false when an allOf member could not be merged
};

class TypeMapper {
public:
    TypeMapper(const ApiModel& model, Diagnostics& diagnostics);

    struct Mapped {
        CppType type;
        bool nullable = false;
    };
    // The type of values of `schema` (null: any value).
    Mapped map(const Schema* schema, ValueContext context = ValueContext::Json);

    // An object schema's properties with its allOf members merged in; empty when it is no object.
    FlatObject flatten(const Schema& schema) const;

    // Plans the content of every model found so far and of those it leads to. Call once, after
    // the last map(); the models have no class names yet (the planner gives them).
    void finish();
    std::vector<ModelPlan>& models() { return m_models; }

private:
    enum class Shape { Any, Enum, Sum, Object, Map, Array, Scalar };

    Mapped mapUncached(const Schema* schema, ValueContext context, int depth);
    Mapped mapAt(const Schema* schema, ValueContext context, int depth);
    const Schema* unwrapAlias(const Schema* schema, bool& nullable) const;
    Shape shapeOf(const Schema& schema) const;
    bool isObjectLike(const Schema& schema) const;
    bool isDiscriminatorBase(const Schema& schema) const;
    Mapped mapScalar(const Schema& schema, ValueContext context);
    Mapped mapEnum(const Schema& schema);
    Mapped mapSum(const Schema& schema, int depth);
    std::size_t addModel(const Schema& schema, ModelPlan::Kind kind);

    void planObject(std::size_t index);
    void planEnum(std::size_t index);
    std::string initializerFor(const Node& value, const CppType& type) const;
    void warnOnce(const Schema& schema, const std::string& message);

    const ApiModel& m_model;
    Diagnostics& m_diagnostics;
    std::vector<ModelPlan> m_models;
    std::unordered_map<const Schema*, std::size_t> m_modelOf;
    std::deque<std::size_t> m_pending;
    // Results of structural schemas, by context.
    std::map<std::pair<const Schema*, ValueContext>, Mapped> m_cache;
    std::unordered_set<const Schema*> m_inProgress;
    std::unordered_set<const Schema*> m_warned;
    // The schemas that name a discriminator base in their allOf, by base.
    std::unordered_map<const Schema*, std::vector<const Schema*>> m_subtypes;
    // The discriminator value a subtype's model starts with: property and value.
    std::unordered_map<std::size_t, std::pair<std::string, std::string>> m_discriminatorValue;
};

} // namespace VessaOpenApiGen
