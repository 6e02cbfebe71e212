/*
 * Turns one API class of the plan into C++ text: a header with the class, a second header that
 * adds the models it only declares, and one or more sources. emitApi first gathers what the
 * operations use, which decides the includes; then writeClass writes the declarations, sourceParts
 * divides the operations, and writeOperation writes each definition as a series of calls on a
 * local named op. Declarations and definitions take their arguments from the same list, so the two
 * stay in step. Results are appended to the caller's list of files; nothing here touches the disk.
 */
#include "emit/ApiEmitter.h"

#include "emit/FileLayout.h"
#include "emit/TypeNames.h"
#include "plan/CppLiteral.h"

#include <algorithm>
#include <functional>
#include <set>
#include <span>

namespace VessaOpenApiGen {

namespace {

// One argument of an operation's method: as declared in the header (with its default) and as
// defined in the source.
struct Argument {
    std::string declared;
    std::string defined;
};

// Picks one of three shapes. An argument that is not required becomes a const reference to an
// optional with the default {}, even for a scalar; a required scalar is passed by value;
// everything else required is a const reference. The default appears in the declared form only,
// because C++ does not allow it to be repeated in the definition.
Argument argument(const CppType& type, const std::string& name, bool required, const Plan& plan) {
    if (!required) {
        const CppType optional = CppType::wrap(CppType::Kind::Optional, type);
        return {"const " + spellType(optional, plan, Spelling::Header) + "& " + name + " = {}",
                "const " + spellType(optional, plan, Spelling::Source) + "& " + name};
    }
    if (type.isScalar())
        return {spellType(type, plan, Spelling::Header) + " " + name,
                spellType(type, plan, Spelling::Source) + " " + name};
    return {"const " + spellType(type, plan, Spelling::Header) + "& " + name,
            "const " + spellType(type, plan, Spelling::Source) + "& " + name};
}

// The method's arguments: required ones first (parameters in the document's order, then the body
// or its fields), then the optional ones in the same order, then the caller's context and callable.
std::vector<Argument> arguments(const OperationPlan& operation, const Plan& plan) {
    std::vector<Argument> out;
    // Two passes over the same lists, because in C++ an argument without a default may not follow
    // one that has it. A body with fields is spread out into them, each placed by its own required
    // flag; the flag of the body itself counts only when it is a single argument.
    for (const bool required : {true, false}) {
        for (const ParameterPlan& parameter : operation.parameters) {
            if (parameter.required == required)
                out.push_back(argument(parameter.type, parameter.name, required, plan));
        }
        if (!operation.body)
            continue;
        if (operation.body->fields.empty()) {
            if (operation.body->required == required)
                out.push_back(argument(operation.body->type, operation.body->name, required, plan));
            continue;
        }
        for (const BodyFieldPlan& field : operation.body->fields) {
            if (field.required == required)
                out.push_back(argument(field.type, field.name, required, plan));
        }
    }
    // Both have defaults in the header, so they can follow the optional arguments. The header
    // spells the namespace out, while the sources have a using directive for it.
    out.push_back({"const VObject* context = nullptr", "const VObject* context"});
    out.push_back({"VessaOpenApiCommon::VOAICallback<" + operation.resultName + "> callback = {}",
                   "VOAICallback<" + operation.resultName + "> callback"});
    return out;
}

// The template arguments of the operation's VOAIResult: one type, or the alias of the variant of
// several.
std::vector<std::string> resultArguments(const OperationPlan& operation, const Plan& plan) {
    // No type gives VOAINoContent, one type is spelled directly, and several are named by their
    // alias. That alias is the one writeVariantAlias declares, so it has to be written before the
    // result type that uses it.
    const auto spell = [&](const std::vector<CppType>& types, const std::string& alias) {
        if (types.empty())
            return std::string("VessaOpenApiCommon::VOAINoContent");
        return types.size() == 1 ? spellType(types.front(), plan, Spelling::Header) : alias;
    };
    std::vector<std::string> out{spell(operation.valueTypes, operation.valueName)};
    // Without error types the second template argument is left out altogether, not filled with
    // VOAINoContent.
    if (!operation.errorTypes.empty())
        out.push_back(spell(operation.errorTypes, operation.errorName));
    return out;
}

void writeVariantAlias(CodeWriter& out, const std::string& name, const std::vector<CppType>& types,
                       const Plan& plan) {
    // An empty name means there is no alias to declare, so writeClass can pass the value and error
    // names of an operation without testing them first.
    if (name.empty())
        return;
    std::vector<std::string> alternatives;
    for (const CppType& type : types)
        alternatives.push_back(spellType(type, plan, Spelling::Header));
    out.alias(name, "std::variant", alternatives);
}

// The switch has no default, so that a compiler can warn when an enumerator is added without a
// case here; the return after it is reached only by a value outside the enumerators. locationName
// and formatName are built the same way.
std::string styleName(ParameterStyle style) {
    switch (style) {
    case ParameterStyle::Matrix:
        return "VOAIParameterStyle::Matrix";
    case ParameterStyle::Label:
        return "VOAIParameterStyle::Label";
    case ParameterStyle::Form:
        return "VOAIParameterStyle::Form";
    case ParameterStyle::Simple:
        return "VOAIParameterStyle::Simple";
    case ParameterStyle::SpaceDelimited:
        return "VOAIParameterStyle::SpaceDelimited";
    case ParameterStyle::PipeDelimited:
        return "VOAIParameterStyle::PipeDelimited";
    case ParameterStyle::DeepObject:
        return "VOAIParameterStyle::DeepObject";
    }
    return "VOAIParameterStyle::Form";
}

std::string locationName(ParameterLocation location) {
    switch (location) {
    case ParameterLocation::Path:
        return "VOAIParameterLocation::Path";
    case ParameterLocation::Query:
        return "VOAIParameterLocation::Query";
    case ParameterLocation::Header:
        return "VOAIParameterLocation::Header";
    case ParameterLocation::Cookie:
        return "VOAIParameterLocation::Cookie";
    }
    return "VOAIParameterLocation::Query";
}

std::string formatName(BodyFormat format) {
    switch (format) {
    case BodyFormat::None:
        return "VOAIBodyFormat::None";
    case BodyFormat::Json:
        return "VOAIBodyFormat::Json";
    case BodyFormat::Text:
        return "VOAIBodyFormat::Text";
    case BodyFormat::Binary:
        return "VOAIBodyFormat::Binary";
    case BodyFormat::File:
        return "VOAIBodyFormat::File";
    }
    return "VOAIBodyFormat::None";
}

std::string boolText(bool value) {
    return value ? "true" : "false";
}

// Writes one statement that hands a parameter to op. There is no "if" around optional ones: the
// std::optional itself goes through toJsonValue. An optional query parameter limit with form style
// and explode gives op.addQueryParameter(name, toJsonValue(limit), VOAIParameterStyle::Form,
// true), where name is the literal of its wire name, not of its C++ name.
void writeParameter(CodeWriter& out, const ParameterPlan& parameter) {
    const std::string name = cppStringLiteral(parameter.wireName);
    const std::string value = "toJsonValue(" + parameter.name + ")";
    // JSON content has no style or explode to pass on, so one call serves all four locations and
    // takes the location as its first argument.
    if (parameter.jsonContent) {
        std::vector<std::string> arguments{locationName(parameter.in), name, value};
        // The extra true is written only for query parameters, and only when set; otherwise the
        // call ends before it and relies on the default of the function called.
        if (parameter.allowReserved && parameter.in == ParameterLocation::Query)
            arguments.emplace_back("true");
        out.call({}, "op.addJsonContentParameter", arguments, ";");
        return;
    }
    switch (parameter.in) {
    case ParameterLocation::Path:
        out.call({}, "op.setPathParameter",
                 {name, value, styleName(parameter.style), boolText(parameter.explode)}, ";");
        break;
    case ParameterLocation::Query: {
        std::vector<std::string> arguments{name, value, styleName(parameter.style),
                                           boolText(parameter.explode)};
        if (parameter.allowReserved)
            arguments.emplace_back("true");
        out.call({}, "op.addQueryParameter", arguments, ";");
        break;
    }
    case ParameterLocation::Header:
        out.call({}, "op.addHeaderParameter", {name, value, boolText(parameter.explode)}, ";");
        break;
    case ParameterLocation::Cookie:
        out.call({}, "op.addCookieParameter", {name, value, boolText(parameter.explode)}, ";");
        break;
    }
}

// A statement about an optional value: under "if (value)", with the value taken out of it.
void writeMaybe(CodeWriter& out, bool required, const std::string& name,
                const std::function<void(const std::string& value)>& write) {
    if (required) {
        write(name);
        return;
    }
    // The "if" is written without braces, so the callback has to write exactly one statement; a
    // second one would run even when the value is empty. The callback receives "*name" here and
    // plain "name" in the required case, and uses it as an expression either way.
    out.line("if (" + name + ")");
    out.indent();
    write("*" + name);
    out.dedent();
}

// One url-encoded field or multipart part of `value`: an expression of the field's type, or when
// it is not required of its std::optional.
void writeField(CodeWriter& out, BodyPlan::Kind body, const BodyFieldPlan& field, const std::string& value,
                bool required) {
    // The required argument describes the expression in value, not the field: writeAlternatives
    // passes true for members that may be optional. It matters only for JSON parts and files,
    // which need the value itself; form fields and plain multipart fields pass even an optional
    // whole through toJsonValue.
    const std::string name = cppStringLiteral(field.wireName);
    if (body == BodyPlan::Kind::Form) {
        std::vector<std::string> arguments{name, "toJsonValue(" + value + ")", styleName(field.style),
                                           boolText(field.explode)};
        if (field.allowReserved)
            arguments.emplace_back("true");
        out.call({}, "op.addFormField", arguments, ";");
        return;
    }
    // Holds one literal or nothing, so that addPart can append it without a case of its own for
    // fields that have no content type.
    std::vector<std::string> contentType;
    if (!field.contentType.empty())
        contentType.push_back(cppStringLiteral(field.contentType));
    // function(name, part[, content type]);
    auto addPart = [&](std::string_view function, std::string part) {
        std::vector<std::string> arguments{name, std::move(part)};
        arguments.insert(arguments.end(), contentType.begin(), contentType.end());
        out.call({}, function, arguments, ";");
    };
    switch (field.kind) {
    case BodyFieldPlan::Kind::Field:
        addPart("op.addMultipartField", "toJsonValue(" + value + ")");
        break;
    case BodyFieldPlan::Kind::JsonPart:
        writeMaybe(out, required, value, [&](const std::string& held) {
            addPart("op.addMultipartJsonField", "toJsonValue(" + held + ")");
        });
        break;
    case BodyFieldPlan::Kind::File:
        writeMaybe(out, required, value,
                   [&](const std::string& held) { addPart("op.addMultipartFile", held); });
        break;
    case BodyFieldPlan::Kind::Files:
        // The guarded statement is a loop over two lines, so it gets braces instead of going
        // through writeMaybe. For an optional list named photos the loop reads "for (const auto&
        // item : *photos)" inside "if (photos)"; a required one has neither the guard nor the
        // star.
        if (!required) {
            out.open("if (" + value + ")");
        }
        out.line("for (const auto& item : " + std::string(required ? "" : "*") + value + ")");
        out.indent();
        addPart("op.addMultipartFile", "item");
        out.dedent();
        if (!required)
            out.close();
        break;
    }
}

// The fields of the alternative the body's sum type holds. Holding none of them (nothing, or JSON
// that none fits) the call is not sent: what the body would say is unknown.
void writeAlternatives(CodeWriter& out, const BodyPlan& body, const Plan& plan) {
    // Needs at least one alternative: the first one opens the block that the final else closes,
    // and without it the indentation and braces would not match. writeBody calls this only when
    // the list is not empty.
    if (!body.required)
        out.open("if (" + body.name + ")");
    const std::string sum = body.name + (body.required ? "." : "->");
    // The alternatives of the body and those of its model are read with the same index, so both
    // lists must have the same order, and the model's must be at least as long.
    const ModelPlan& model = plan.models[body.type.model];
    for (std::size_t i = 0; i < body.alternatives.size(); ++i) {
        const CppType& type = model.alternatives[i];
        const std::string condition = "if (const auto* alternative = " + sum + "get<" +
                                      spellType(type, plan, Spelling::Source) + ">())";
        // Builds a single if / else if / else chain. The first alternative opens a block; each
        // later one steps back a level, writes "} else if (...) {" and steps in again, so exactly
        // one block is open when the loop ends.
        if (i == 0) {
            out.open(condition);
        } else {
            out.dedent();
            out.line("} else " + condition + " {");
            out.indent();
        }
        // A member of the model, whose optional members convert to nothing when empty.
        const std::string member = type.kind == CppType::Kind::Box ? "(*alternative)->" : "alternative->";
        // Passing true keeps writeField from putting an "if" and a star around the member
        // expression, for instance alternative->name.
        for (const BodyFieldPlan& field : body.alternatives[i].fields)
            writeField(out, body.kind, field, member + field.name, true);
    }
    out.dedent();
    out.line("} else {");
    out.indent();
    out.call({}, "op.rejectArgument", {"\"the body holds none of its alternatives\""}, ";");
    out.close();
    if (!body.required)
        out.close();
}

// Bodies of one value are written by the first three cases, under an "if" when the body is
// optional. Forms and multipart bodies leave the switch and are written field by field, or by
// alternative when the body is a sum type.
void writeBody(CodeWriter& out, const BodyPlan& body, const Plan& plan) {
    const std::string mediaType = cppStringLiteral(body.mediaType);
    switch (body.kind) {
    case BodyPlan::Kind::Json:
        writeMaybe(out, body.required, body.name, [&](const std::string& value) {
            std::vector<std::string> arguments{"toJsonValue(" + value + ")"};
            // The media type is passed only when it differs from the usual one, which keeps the
            // common call short but relies on setJsonBody assuming application/json by itself.
            // Text and binary bodies do the same with text/plain and application/octet-stream.
            if (body.mediaType != "application/json")
                arguments.push_back(mediaType);
            out.call({}, "op.setJsonBody", arguments, ";");
        });
        return;
    case BodyPlan::Kind::Text:
        writeMaybe(out, body.required, body.name, [&](const std::string& value) {
            std::vector<std::string> arguments{value};
            if (body.mediaType != "text/plain")
                arguments.push_back(mediaType);
            out.call({}, "op.setTextBody", arguments, ";");
        });
        return;
    case BodyPlan::Kind::Binary:
        writeMaybe(out, body.required, body.name, [&](const std::string& value) {
            std::vector<std::string> arguments{value};
            if (body.mediaType != "application/octet-stream")
                arguments.push_back(mediaType);
            out.call({}, "op.setFileBody", arguments, ";");
        });
        return;
    case BodyPlan::Kind::Form:
    case BodyPlan::Kind::Multipart:
        break;
    }
    // Tested before the fields, which are not written when there are alternatives.
    if (!body.alternatives.empty()) {
        writeAlternatives(out, body, plan);
        return;
    }
    for (const BodyFieldPlan& field : body.fields)
        writeField(out, body.kind, field, field.name, field.required);
}

// Leaves out trailing members that have their default value. A JSON response for 200 with
// alternative 1 gives {"200", VOAIBodyFormat::Json, 1}; with alternative 0 the number is dropped,
// and without a format only the status remains. VOAIResponseCase therefore has to default to the
// format None and the alternative 0.
std::string responseCase(const ResponseCasePlan& response) {
    std::string out = "{" + cppStringLiteral(response.status);
    if (response.format != BodyFormat::None) {
        out += ", " + formatName(response.format);
        if (response.alternative != 0)
            out += ", " + std::to_string(response.alternative);
    }
    return out + "}";
}

// op.authorize({{Security::a, Security::b}, {Security::c}}), an alternative per line when too long.
void writeSecurity(CodeWriter& out, const OperationPlan& operation, const Plan& plan) {
    // The inner lists hold indexes into plan.securitySchemes: all schemes of one list belong to
    // the same alternative. An empty list is kept and written as {}.
    std::vector<std::string> alternatives;
    for (const std::vector<std::size_t>& alternative : operation.security) {
        std::string text = "{";
        for (std::size_t i = 0; i < alternative.size(); ++i)
            text += (i ? ", " : "") + std::string("Security::") + plan.securitySchemes[alternative[i]].name;
        alternatives.push_back(text + "}");
    }
    std::string whole = "op.authorize({";
    for (std::size_t i = 0; i < alternatives.size(); ++i)
        whole += (i ? ", " : "") + alternatives[i];
    whole += "});";
    // The 4 stands for the indentation of the method body, which is not part of the text measured.
    if (4 + whole.size() <= CodeWriter::kColumnLimit) {
        out.line(whole);
        return;
    }
    // "op.authorize({" is 14 characters long, so the following lines are padded by 14 spaces to
    // stand under the first alternative. The last one closes the call and the others end in a
    // comma.
    for (std::size_t i = 0; i < alternatives.size(); ++i)
        out.line((i ? std::string(14, ' ') : std::string("op.authorize({")) + alternatives[i] +
                 (i + 1 == alternatives.size() ? "});" : ","));
}

// Writes the definition in the order the generated code runs: create op, add parameters, security,
// body and accepted types, then send. The generated body uses the names op, responses, context and
// callback itself, so no argument taken from the document may have one of them.
void writeOperation(CodeWriter& out, const Plan& plan, const ApiClassPlan& api,
                    const OperationPlan& operation) {
    std::vector<std::string> defined;
    for (const Argument& a : arguments(operation, plan))
        defined.push_back(a.defined);
    out.call("VOAICall", api.className + "::" + operation.methodName, defined, " {",
             CodeWriter::Kind::Declaration);
    out.indent();
    out.call({}, "VOAIOperation op",
             {"*this", cppStringLiteral(operation.methodName), cppStringLiteral(operation.httpMethod),
              cppStringLiteral(operation.path)},
             ";");
    for (const ParameterPlan& parameter : operation.parameters)
        writeParameter(out, parameter);
    if (!operation.security.empty())
        writeSecurity(out, operation, plan);
    if (operation.body)
        writeBody(out, *operation.body, plan);
    if (!operation.accept.empty())
        out.call({}, "op.setAccept", {cppStringLiteral(operation.accept)}, ";");
    // C++ has no arrays of length zero, so an operation without responses passes {} instead of a
    // table.
    if (operation.responses.empty()) {
        out.call({}, "return op.send", {"{}", operation.signalName, "context", "std::move(callback)"}, ";");
    } else {
        std::vector<std::string> cases;
        for (const ResponseCasePlan& response : operation.responses)
            cases.push_back(responseCase(response));
        // Written as static constexpr, so the table is built at compile time and outlives the
        // generated method, which returns before the response has arrived.
        out.bracedList("static constexpr VOAIResponseCase responses[] = ", cases, ";");
        out.call({}, "return op.send", {"responses", operation.signalName, "context", "std::move(callback)"},
                 ";");
    }
    out.close();
}

// The models a source of a class may read: a class whose operations need more is defined in
// several sources, each of operations that need no more together (or of one that alone does), so
// that no compile step reads every model of a large class (one of 965 models took 3.6 GB to
// parse); a usual class, whose parts would each read the runtime again, stays one source.
constexpr std::size_t kModelsPerSource = 250;

// What the declarations of some operations use: the models of their optional arguments whole (a
// default argument needs its type complete), every other model declared only; and the types their
// definitions convert.
struct Uses {
    // For the header these decide which models are included and which get only a forward
    // declaration.
    Includes includes;
    // Kept as the sources use them, with the optional wrapped around the types that are not
    // required.
    std::vector<CppType> converted;
    std::set<std::size_t> read; // models whose members the definitions read: sum bodies' alternatives
    // Set when an operation has several value types or several error types, the case in which the
    // header needs <variant>.
    bool variants = false;
};

Uses usesOf(std::span<const OperationPlan> operations, const Plan& plan) {
    Uses uses;
    // Sorts one type into both lists. Required types are only declared, because they appear in the
    // header as references, values or template arguments of a declaration, none of which needs the
    // model complete at that point.
    const auto use = [&](const CppType& type, bool required) {
        if (required) {
            uses.includes.addDeclared(type);
            uses.converted.push_back(type);
        } else {
            const CppType optional = CppType::wrap(CppType::Kind::Optional, type);
            uses.includes.add(optional);
            uses.converted.push_back(optional);
        }
    };
    for (const OperationPlan& operation : operations) {
        for (const ParameterPlan& parameter : operation.parameters)
            use(parameter.type, parameter.required);
        if (operation.body) {
            if (operation.body->fields.empty())
                use(operation.body->type, operation.body->required);
            for (const BodyFieldPlan& field : operation.body->fields)
                use(field.type, field.required);
            for (std::size_t i = 0; i < operation.body->alternatives.size(); ++i) {
                const CppType& alternative = plan.models[operation.body->type.model].alternatives[i];
                // The definition reads members through a pointer to the alternative, so it needs
                // that model complete even if the model itself is not converted. unboxed() gets at
                // the model when the alternative is held in a box.
                uses.read.insert(alternative.unboxed().model);
                for (const BodyFieldPlan& field : operation.body->alternatives[i].fields)
                    uses.converted.push_back(field.type);
            }
        }
        for (const auto* types : {&operation.valueTypes, &operation.errorTypes}) {
            // Results count as required: they have no default argument, so a declaration is enough
            // in the header, but the sources still convert them.
            for (const CppType& type : *types)
                use(type, true);
            uses.variants = uses.variants || types->size() > 1;
        }
    }
    uses.includes.settle();
    return uses;
}

// Every model the operations' declarations and conversions need.
std::set<std::size_t> modelsOf(const Uses& uses, const Plan& plan) {
    // A set, so a model reached in several ways counts once. sourceParts measures with this
    // function and emitApi takes the includes of a source from it, so the limit is applied to the
    // same models that are then included.
    std::set<std::size_t> models = modelsConverted(uses.converted, plan);
    models.insert(uses.includes.models.begin(), uses.includes.models.end());
    models.insert(uses.includes.declared.begin(), uses.includes.declared.end());
    models.insert(uses.read.begin(), uses.read.end());
    return models;
}

// The operations in runs that need at most kModelsPerSource models each, in their order.
std::vector<std::span<const OperationPlan>> sourceParts(std::span<const OperationPlan> operations,
                                                        const Plan& plan) {
    // Fills each part greedily and never moves an operation. Suppose three operations need 200,
    // 100 and 300 models, and the first two share 30. The second would bring the first part to
    // 270, over the limit of 250, so it starts a new part; the third makes at least 300 and starts
    // another, which it has to itself. The spans only point into the operations passed in, which
    // must outlive them.
    std::vector<std::span<const OperationPlan>> parts;
    std::set<std::size_t> models;
    std::size_t first = 0;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        std::set<std::size_t> joined = models;
        const std::set<std::size_t> own = modelsOf(usesOf(operations.subspan(i, 1), plan), plan);
        joined.insert(own.begin(), own.end());
        // With i equal to first the part holds nothing yet, so an operation that is over the limit
        // alone is accepted instead of cutting off an empty part.
        if (joined.size() > kModelsPerSource && i > first) {
            parts.push_back(operations.subspan(first, i - first));
            first = i;
            joined = own;
        }
        models = std::move(joined);
    }
    // Added without a test, so a class without operations still yields one empty part, and with it
    // a source for its constructor.
    parts.push_back(operations.subspan(first));
    return parts;
}

// #include "models/<Class>.h" of each model but those `already` has, sorted.
void writeModelIncludes(CodeWriter& out, const Plan& plan, const std::set<std::size_t>& models,
                        const std::set<std::size_t>& already) {
    // Sorted again as text, because the models come ordered by their index in the plan.
    std::set<std::string> lines;
    for (std::size_t model : models) {
        if (!already.count(model))
            lines.insert("#include \"models/" + plan.models[model].className + ".h\"");
    }
    for (const std::string& text : lines)
        out.line(text);
}

void writeClass(CodeWriter& h, const Plan& plan, const ApiClassPlan& api) {
    std::string classComment = commentText(api.comment);
    classComment +=
        std::string(classComment.empty() ? "" : "\n") +
        "Each operation returns at once; its result arrives from the event loop through its signal "
        "and the caller's callable.";
    h.comment(classComment);
    h.classHead(api.className, plan.baseClassName);
    // Steps back so that "public:" stands at the level of the class, then in again for the
    // members.
    h.dedent();
    h.line("public:");
    h.indent();
    h.line("explicit " + api.className + "(VObject* parent = nullptr);");
    h.line();
    // All aliases come before the methods and signals that name them, and within an operation the
    // variants come before the result type built from them.
    for (const OperationPlan& operation : api.operations) {
        writeVariantAlias(h, operation.valueName, operation.valueTypes, plan);
        writeVariantAlias(h, operation.errorName, operation.errorTypes, plan);
        h.alias(operation.resultName, "VessaOpenApiCommon::VOAIResult", resultArguments(operation, plan));
    }
    for (const OperationPlan& operation : api.operations) {
        h.line();
        std::string comment = commentText(operation.comment);
        if (operation.source->deprecated)
            comment += std::string(comment.empty() ? "" : "\n") + "Deprecated.";
        comment += std::string(comment.empty() ? "" : "\n") + operation.httpMethod + " " +
                   commentText(operation.path);
        h.comment(comment);
        std::vector<std::string> declared;
        for (const Argument& a : arguments(operation, plan))
            declared.push_back(a.declared);
        h.call("VessaOpenApiCommon::VOAICall", operation.methodName, declared, ";",
               CodeWriter::Kind::Declaration);
    }
    h.line();
    // One signal member per operation, carrying its result type; writeOperation passes the same
    // member to op.send.
    for (const OperationPlan& operation : api.operations)
        h.declaration("VSignal<" + operation.resultName + ">", operation.signalName);
    h.close(";");
}

} // namespace

// Writes only the body of a function that returns the list, from the declaration of servers to the
// return; the caller writes the signature and the braces around it.
void writeServerList(CodeWriter& out, const std::vector<ServerPlan>& servers) {
    out.line("VList<VOAIServerConfiguration> servers;");
    for (const ServerPlan& server : servers) {
        const std::vector<std::string> head{cppStringLiteral(server.url),
                                            cppStringLiteral(server.description)};
        if (server.variables.empty()) {
            out.call({}, "servers.emplace_back", {head[0], head[1], "VMap<VString, VOAIServerVariable>()"},
                     ";");
            continue;
        }
        // A block of its own for each server with variables, so that the name "variables" can be
        // declared again for the next one.
        out.line("{");
        out.indent();
        out.line("VMap<VString, VOAIServerVariable> variables;");
        for (const ServerVariablePlan& variable : server.variables) {
            std::vector<std::string> values;
            for (const std::string& value : variable.enumValues)
                values.push_back(cppStringLiteral(value));
            // Without enum values this stays {}; with two it reads like {"eu", "us"}.
            std::string allowed = "{";
            for (std::size_t i = 0; i < values.size(); ++i)
                allowed += (i ? ", " : "") + values[i];
            allowed += "}";
            // The whole left side of the assignment is passed as the function name, so the writer
            // lays out VOAIServerVariable's arguments as it would for a plain call.
            out.call(
                {}, "variables[" + cppStringLiteral(variable.name) + "] = VOAIServerVariable",
                {cppStringLiteral(variable.description), cppStringLiteral(variable.defaultValue), allowed},
                ";");
        }
        out.call({}, "servers.emplace_back", {head[0], head[1], "variables"}, ";");
        out.close();
    }
    out.line("return servers;");
}

namespace {

// The servers of the operations that list their own, and the constructor that registers every
// operation's servers.
void writeConstructor(CodeWriter& c, const Plan& plan, const ApiClassPlan& api) {
    bool ownServers = false;
    bool defaultServers = false;
    // The conditional yields one of the two flags itself, which is then set; a class with both
    // kinds of operations ends up with both set.
    for (const OperationPlan& operation : api.operations)
        (operation.servers.empty() ? defaultServers : ownServers) = true;
    // Named for the class too, so that sources compiled together (a unity build) keep them apart.
    const auto serversFunction = [&](const OperationPlan& operation) {
        return api.className + "_" + operation.methodName + "Servers";
    };
    // These functions sit in an anonymous namespace and are called by the constructor alone, so
    // they belong in the same source as it does.
    if (ownServers) {
        c.line("namespace {");
        for (const OperationPlan& operation : api.operations) {
            if (operation.servers.empty())
                continue;
            c.line();
            c.comment("The servers of " + operation.methodName + ".");
            c.open("VList<VOAIServerConfiguration> " + serversFunction(operation) + "()");
            writeServerList(c, operation.servers);
            c.close();
        }
        c.line();
        c.line("} // namespace");
        c.line();
    }
    c.constructor(api.className + "::" + api.className, {"VObject* parent"}, plan.baseClassName + "(parent)",
                  " {");
    c.indent();
    // Fetched once and shared by the operations without servers of their own; left out when there
    // are none, since the generated variable would then be unused.
    if (defaultServers)
        c.line("const VList<VOAIServerConfiguration> servers = defaultServers();");
    for (const OperationPlan& operation : api.operations) {
        const std::string servers = operation.servers.empty() ? "servers" : serversFunction(operation) + "()";
        // The method name is the key, written from the same field that writeOperation passes to
        // VOAIOperation; changing one of the two means changing the other.
        c.call({}, "setServersForOperation", {cppStringLiteral(operation.methodName), servers}, ";");
    }
    c.close();
}

} // namespace

void emitApi(const Plan& plan, const ApiClassPlan& api, std::vector<GeneratedFile>& out) {
    const std::span<const OperationPlan> operations(api.operations);
    // Covers all operations, since the header declares the whole class; the sources work out their
    // own needs again from their part.
    const Uses uses = usesOf(operations, plan);
    const std::string what = !api.tag.empty() ? "The operations of the tag \"" + commentText(api.tag) + "\"."
                             : api.resource.empty()
                                 ? std::string("The operations without a tag.")
                                 : "The operations without a tag under " + commentText(api.resource) + ".";
    const std::string declarations = "declarations/" + api.className + ".h";

    CodeWriter h;
    writeBanner(h, plan, what);
    h.line("#pragma once");
    h.line();
    h.line("#include \"" + plan.baseClassName + ".h\"");
    // A copy, so that what is added for the class itself stays apart from what the operations use,
    // which is read again for the other files.
    Includes includes = uses.includes;
    includes.runtime.insert("VOAICall.h");
    includes.runtime.insert("VOAIResult.h");
    includes.platform.insert("VSignal.h");
    if (uses.variants)
        includes.standard.insert("variant");
    writeIncludes(h, includes, plan, "models/");
    openNamespace(h, plan);
    if (!includes.declared.empty()) {
        h.comment("Declared only: \"" + api.className +
                  ".h\" includes the class with all of them, or include the models/ header of each you use.");
        // Sorted by class name, which keeps the order of the declarations independent of the
        // models' places in the plan.
        std::set<std::string> names;
        for (std::size_t model : includes.declared)
            names.insert(plan.models[model].className);
        for (const std::string& name : names)
            h.line("class " + name + ";");
        h.line();
    }
    writeClass(h, plan, api);
    closeNamespace(h, plan);
    out.push_back({declarations, h.text()});

    CodeWriter whole;
    writeBanner(whole, plan,
                what + "\nThe class and every model its operations take and give; \"" + declarations +
                    "\" is the class alone, with the models declared.");
    whole.line("#pragma once");
    whole.line();
    whole.line("#include \"" + declarations + "\"");
    if (!uses.includes.declared.empty())
        whole.line();
    // Only the declared models are listed; those needed complete already come with the
    // declarations header.
    writeModelIncludes(whole, plan, uses.includes.declared, {});
    out.push_back({api.className + ".h", whole.text()});

    const std::vector<std::span<const OperationPlan>> parts = sourceParts(operations, plan);
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::span<const OperationPlan> part = parts[index];
        CodeWriter c;
        writeBanner(c, plan, what);
        // The declarations header already includes the models in uses.includes.models, so only the
        // remaining ones are added here.
        c.line("#include \"" + declarations + "\"");
        // The models the header declares only and those the conversions reach through sum types.
        writeModelIncludes(c, plan, modelsOf(usesOf(part, plan), plan), uses.includes.models);
        c.line();
        c.line("#include <VessaOpenApiCommon/VOAIContainerConversions.h>");
        c.line("#include <VessaOpenApiCommon/VOAIOperation.h>");
        c.line();
        c.line("using namespace VessaOpenApiCommon;");
        openNamespace(c, plan);
        // The constructor goes into the first source only, as a second definition would fail to
        // link.
        if (index == 0)
            writeConstructor(c, plan, api);
        for (const OperationPlan& operation : part) {
            // A blank line separates definitions; it is left out only where an operation directly
            // follows the opening of the namespace, in the later sources.
            if (index == 0 || &operation != &part.front())
                c.line();
            writeOperation(c, plan, api, operation);
        }
        closeNamespace(c, plan);
        // Numbering starts at 2 with the second source: Pets.cpp, Pets_2.cpp, Pets_3.cpp. A class
        // that fits in one source keeps its plain name.
        const std::string suffix = index == 0 ? "" : "_" + std::to_string(index + 1);
        out.push_back({api.className + suffix + ".cpp", c.text()});
    }
}

} // namespace VessaOpenApiGen
