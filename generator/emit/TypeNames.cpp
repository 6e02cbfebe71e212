/*
 * Turns planned types into C++ spellings and into the includes a generated file needs. The
 * spelling and the include collection both recurse through a type's wrappers, so a nested type
 * yields its full text and the headers of each layer. Includes gathers names and model indices in
 * sets; settle resolves models that ended up both whole and declared, and writeIncludes prints the
 * sets as blocks. modelsConverted separately finds the models that conversion code needs although
 * the types' headers only declare them.
 */
#include "emit/TypeNames.h"

#include <vector>

namespace VessaOpenApiGen {

// Wrappers nest from the outside in: a list of optional strings becomes
// VList<std::optional<VString>>. A Model's index must be valid in plan.models.
std::string spellType(const CppType& type, const Plan& plan, Spelling spelling) {
    using Kind = CppType::Kind;
    // Only the runtime's own templates and classes take this prefix; platform and model names are
    // spelled the same in both modes.
    const std::string runtime = spelling == Spelling::Header ? "VessaOpenApiCommon::" : "";
    switch (type.kind) {
    case Kind::Json:
        return "VJsonValue";
    case Kind::Bool:
        return "bool";
    case Kind::Int32:
        return "int";
    case Kind::Int64:
        return "std::int64_t";
    case Kind::Float:
        return "float";
    case Kind::Double:
        return "double";
    case Kind::String:
        return "VString";
    case Kind::Bytes:
        return "VByteArray";
    case Kind::Date:
        return "VDate";
    case Kind::DateTime:
        return "VDateTime";
    case Kind::Uuid:
        return "VUuid";
    case Kind::File:
        return runtime + "VOAIHttpFileElement";
    case Kind::Model:
        return plan.models[type.model].className;
    case Kind::List:
        return "VList<" + spellType(type.inner(), plan, spelling) + ">";
    case Kind::Map:
        return "VMap<VString, " + spellType(type.inner(), plan, spelling) + ">";
    case Kind::Optional:
        return "std::optional<" + spellType(type.inner(), plan, spelling) + ">";
    case Kind::Nullable:
        return runtime + "VOAINullable<" + spellType(type.inner(), plan, spelling) + ">";
    case Kind::Box:
        return runtime + "VOAIBox<" + spellType(type.inner(), plan, spelling) + ">";
    }
    return "VJsonValue";
}

namespace {

// `whole` says whether a model met at this depth needs its full definition. A list or box turns it
// off for everything below, so Optional<List<Model>> only declares the model, while Map and
// Optional pass it on unchanged.
void addType(Includes& includes, const CppType& type, bool whole) {
    using Kind = CppType::Kind;
    switch (type.kind) {
    case Kind::Json:
        includes.platform.insert("VJsonValue.h");
        break;
    case Kind::Int64:
        includes.standard.insert("cstdint");
        break;
    case Kind::String:
        includes.platform.insert("VString.h");
        break;
    case Kind::Bytes:
        includes.platform.insert("VByteArray.h");
        break;
    case Kind::Date:
    case Kind::DateTime:
        includes.platform.insert("VDateTime.h");
        break;
    case Kind::Uuid:
        includes.platform.insert("VUuid.h");
        break;
    case Kind::File:
        includes.runtime.insert("VOAIHttpFileElement.h");
        break;
    case Kind::Model:
        (whole ? includes.models : includes.declared).insert(type.model);
        break;
    case Kind::List:
        includes.platform.insert("VContainers.h");
        addType(includes, type.inner(), false);
        break;
    case Kind::Map:
        includes.platform.insert("VContainers.h");
        // The map's key is a VString whatever the value type is.
        includes.platform.insert("VString.h");
        addType(includes, type.inner(), whole);
        break;
    case Kind::Optional:
        includes.standard.insert("optional");
        addType(includes, type.inner(), whole);
        break;
    case Kind::Nullable:
        includes.runtime.insert("VOAINullable.h");
        addType(includes, type.inner(), whole);
        break;
    case Kind::Box:
        includes.runtime.insert("VOAIBox.h");
        addType(includes, type.inner(), false);
        break;
    case Kind::Bool:
    case Kind::Int32:
    case Kind::Float:
    case Kind::Double:
        break;
    }
}

void writeBlock(CodeWriter& out, const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    out.blank();
    for (const std::string& text : lines)
        out.line(text);
}

} // namespace

void Includes::add(const CppType& type) {
    addType(*this, type, true);
}

void Includes::addDeclared(const CppType& type) {
    addType(*this, type, false);
}

// Call it after the last add, since a later addDeclared can put a model back into both sets.
void Includes::settle() {
    for (std::size_t model : models)
        declared.erase(model);
}

// 16 alternatives still make a variant; 17 are erased.
bool isErasedSum(const ModelPlan& model) {
    return model.kind == ModelPlan::Kind::OneOf && model.alternatives.size() > 16;
}

std::set<std::size_t> modelsConverted(const std::vector<CppType>& types, const Plan& plan) {
    // Each type with whether a list or a box holds it, where a header only declares the model.
    std::set<std::size_t> found;
    // Each variant sum type is expanded once, which ends the walk when sum types refer to each
    // other in a cycle.
    std::set<std::size_t> visited;
    std::vector<std::pair<const CppType*, bool>> pending;
    for (const CppType& type : types)
        pending.push_back({&type, false});
    while (!pending.empty()) {
        // Copied, not bound by reference, because pop_back destroys the entry.
        const auto [type, held] = pending.back();
        pending.pop_back();
        // Once set, it stays set for every layer below: in List<Optional<Model>> the model is
        // reached with held true and is reported.
        const bool holds = held || type->kind == CppType::Kind::List || type->kind == CppType::Kind::Box;
        for (const CppType& inner : type->element)
            pending.push_back({&inner, holds});
        if (type->kind != CppType::Kind::Model)
            continue;
        if (held)
            found.insert(type->model);
        const ModelPlan& model = plan.models[type->model];
        // Alternatives start again with held false: a model that is directly an alternative is not
        // reported, one inside an alternative's list is.
        if (model.kind == ModelPlan::Kind::OneOf && !isErasedSum(model) &&
            visited.insert(type->model).second) {
            for (const CppType& alternative : model.alternatives)
                pending.push_back({&alternative, false});
        }
    }
    return found;
}

void writeIncludes(CodeWriter& out, const Includes& includes, const Plan& plan,
                   const std::string& modelPrefix) {
    // The set of indices is in plan order; collecting the finished lines in a set of strings sorts
    // them by class name instead.
    std::set<std::string> models;
    for (std::size_t model : includes.models)
        models.insert("#include \"" + modelPrefix + plan.models[model].className + ".h\"");
    writeBlock(out, {models.begin(), models.end()});
    std::vector<std::string> lines;
    for (const std::string& header : includes.runtime)
        lines.push_back("#include <VessaOpenApiCommon/" + header + ">");
    writeBlock(out, lines);
    lines.clear();
    for (const std::string& header : includes.platform)
        lines.push_back("#include <VessaCore/" + header + ">");
    writeBlock(out, lines);
    lines.clear();
    for (const std::string& header : includes.standard)
        lines.push_back("#include <" + header + ">");
    writeBlock(out, lines);
}

} // namespace VessaOpenApiGen
