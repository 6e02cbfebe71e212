// TypeNames: how the emitter spells a planned type, and which headers and models it needs. Headers
// spell the runtime's names in full (VessaOpenApiCommon::VOAIBox<T>); sources, which use the
// runtime's namespace, spell them short.
// Thread-safety: pure functions.
#pragma once

#include "emit/CodeWriter.h"
#include "plan/Plan.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace VessaOpenApiGen {

enum class Spelling { Header, Source };

std::string spellType(const CppType& type, const Plan& plan, Spelling spelling);

// What a file's declarations use.
struct Includes {
    std::set<std::string> runtime;  // <VessaOpenApiCommon/...>
    std::set<std::string> platform; // <VessaCore/...>
    std::set<std::string> standard; // <cstdint>, ...
    std::set<std::size_t> models;   // needed whole: included at the top
    std::set<std::size_t> declared; // held through a list or a box: declared at the top, included at the end

    void add(const CppType& type);
    // The type's models only declared, as a type-erased sum type's header names its alternatives.
    void addDeclared(const CppType& type);
    // The models needed whole win over those only declared.
    void settle();
};

// Whether a sum type is held type-erased (VOAIErasedOneOf): one of more than 16 alternatives. A
// std::variant of hundreds costs every source that includes it minutes and gigabytes to compile;
// a small one stays a variant, which needs no allocation.
bool isErasedSum(const ModelPlan& model);

// The models a source that converts values of these types to and from JSON must include beyond the
// headers of the types: those held through a list or a box (which headers only declare), in the
// types and, through sum types held in a variant (whose conversions are templates over their
// alternatives), in their alternatives as deep as they go. Object models and type-erased sum types
// convert in their own sources.
std::set<std::size_t> modelsConverted(const std::vector<CppType>& types, const Plan& plan);

// The include blocks of `includes` (models as "<prefix><Class>.h"), each block sorted.
void writeIncludes(CodeWriter& out, const Includes& includes, const Plan& plan,
                   const std::string& modelPrefix);

} // namespace VessaOpenApiGen
