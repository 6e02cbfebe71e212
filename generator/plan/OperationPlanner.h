// OperationPlanner: one operation of the document → one OperationPlan: its parameters with their
// locations, styles and types; the body in the media type the runtime serves best (JSON, then
// url-encoded, multipart, text and binary); the responses per status with the form and type of
// their bodies; the security requirement as alternatives of schemes; and its own servers. An
// operation the runtime cannot call is left out with a located warning. C++ names of the method
// and its arguments are given afterwards, by nameOperation, once the API class is known.
// Thread-safety: used by the planning thread.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/Operation.h"
#include "model/Security.h"
#include "plan/Names.h"
#include "plan/Plan.h"
#include "plan/TypeMapper.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace VessaOpenApiGen {

// The servers of the document, a path or an operation, in the plan's order (variables by name).
std::vector<ServerPlan> planServers(const std::vector<Server>& servers);

class OperationPlanner {
public:
    // schemes: the plan's security schemes, by the model's scheme they were made from.
    OperationPlanner(TypeMapper& types, const std::unordered_map<const SecurityScheme*, std::size_t>& schemes,
                     Diagnostics& diagnostics);

    // Empty when the operation is left out (reported).
    std::optional<OperationPlan> plan(const Operation& operation);

private:
    std::optional<BodyPlan> planBody(const Operation& operation, bool& servable);
    bool isSumOfObjects(const CppType& type);
    BodyFieldPlan planField(const FlatProperty& property, const MediaType& media, bool multipart);
    void planResponses(const Operation& operation, OperationPlan& plan);

    TypeMapper& m_types;
    const std::unordered_map<const SecurityScheme*, std::size_t>& m_schemes;
    Diagnostics& m_diagnostics;
};

// Gives the operation its method, result and signal names, free in the API class's scope, and its
// parameters, body and fields their names; the fields of a sum body's alternatives take the names
// and declared types of their models' members (the models planned and boxed).
void nameOperation(OperationPlan& operation, NameScope& classScope, const std::vector<ModelPlan>& models);

} // namespace VessaOpenApiGen
