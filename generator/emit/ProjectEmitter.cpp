/*
 * Writes the files a client has once: the header and source of its base class, then its
 * CMakeLists.txt. emitBaseClass builds each C++ file with a CodeWriter of its own and turns the
 * plan's security schemes into constants through two small helpers. emitCMakeLists joins plain
 * strings and lets writeApiSourcesApart add its block right after the library's source list. Both
 * read the plan and append finished files to out.
 */
#include "emit/ProjectEmitter.h"

#include "emit/ApiEmitter.h"
#include "emit/FileLayout.h"
#include "plan/CppLiteral.h"

#include <algorithm>
#include <cctype>

namespace VessaOpenApiGen {

namespace {

// The text is spliced in as a member of VOAISecurityScheme, so it must match a factory there.
// ApiKey leaves the switch for the last return, which also gives a result for a value outside the
// cases. The argument list in emitBaseClass depends on the same kind: change the two together.
std::string schemeFactory(const SecuritySchemePlan& scheme) {
    switch (scheme.kind) {
    case SecuritySchemePlan::Kind::Basic:
        return "basic";
    case SecuritySchemePlan::Kind::Bearer:
        return "bearer";
    case SecuritySchemePlan::Kind::ApiKey:
        break;
    }
    return "apiKey";
}

// Spelled in full because the generated header has no using directive. A location other than Query
// or Cookie comes out as Header.
std::string locationName(ParameterLocation location) {
    switch (location) {
    case ParameterLocation::Query:
        return "VessaOpenApiCommon::VOAIParameterLocation::Query";
    case ParameterLocation::Cookie:
        return "VessaOpenApiCommon::VOAIParameterLocation::Cookie";
    default:
        return "VessaOpenApiCommon::VOAIParameterLocation::Header";
    }
}

} // namespace

void emitBaseClass(const Plan& plan, std::vector<GeneratedFile>& out) {
    const std::string what = "The base of the API classes: the description's servers and security schemes.";
    CodeWriter h;
    writeBanner(h, plan, what);
    h.line("#pragma once");
    h.line();
    h.line("#include <VessaOpenApiCommon/VOAIBaseApi.h>");
    // Same condition as for the Security struct below, the one part of the header that names
    // VOAISecurityScheme.
    if (!plan.securitySchemes.empty())
        h.line("#include <VessaOpenApiCommon/VOAISecurity.h>");
    h.line("#include <VessaOpenApiCommon/VOAIServerConfiguration.h>");
    h.line();
    h.line("#include <VessaCore/VContainers.h>");
    openNamespace(h, plan);
    h.classHead(plan.baseClassName, "VessaOpenApiCommon::VOAIBaseApi");
    h.dedent();
    h.line("public:");
    h.indent();
    h.line("using VOAIBaseApi::VOAIBaseApi;");
    h.line();
    h.comment(
        "The description's servers, in its order; the operations that list none of their own use them.");
    h.line("static VList<VessaOpenApiCommon::VOAIServerConfiguration> defaultServers();");
    if (!plan.securitySchemes.empty()) {
        h.line();
        h.dedent();
        h.line("protected:");
        h.indent();
        h.comment("The security schemes, by their names in the description.");
        h.open("struct Security");
        for (const SecuritySchemePlan& scheme : plan.securitySchemes) {
            std::vector<std::string> arguments{cppStringLiteral(scheme.wireName)};
            // Only an API key says where it travels and under which name. A scheme named key, with
            // wire name "key" and header X-Key, gives the arguments "key", the Header location and
            // "X-Key"; a basic or bearer scheme gives its wire name alone.
            if (scheme.kind == SecuritySchemePlan::Kind::ApiKey) {
                arguments.push_back(locationName(scheme.location));
                arguments.push_back(cppStringLiteral(scheme.parameterName));
            }
            h.call({},
                   "static constexpr auto " + scheme.name +
                       " = VessaOpenApiCommon::VOAISecurityScheme::" + schemeFactory(scheme),
                   arguments, ";");
        }
        h.close(";");
    }
    h.close(";");
    closeNamespace(h, plan);
    out.push_back({plan.baseClassName + ".h", h.text()});

    CodeWriter c;
    writeBanner(c, plan, what);
    c.line("#include \"" + plan.baseClassName + ".h\"");
    c.line();
    // The return type of defaultServers below is written without its namespace and needs this
    // directive.
    c.line("using namespace VessaOpenApiCommon;");
    openNamespace(c, plan);
    c.call("VList<VOAIServerConfiguration>", plan.baseClassName + "::defaultServers", {}, " {",
           CodeWriter::Kind::Declaration);
    c.indent();
    writeServerList(c, plan.servers);
    c.close();
    closeNamespace(c, plan);
    out.push_back({plan.baseClassName + ".cpp", c.text()});
}

namespace {

// In a unity build, the API classes of a large document are sources of their own: a batched
// source's memory grows with the operations it holds, each with the models it reaches (Graph's: 64
// classes of 1,750 operations in 168 s and 6.5 GB as one source, 108 s and at most 1.9 GB apart).
// A small document's few classes stay batched, which spares parsing their models' headers again.
// Every source of a class goes apart, the further ones of a class defined in several
// (<Class>_2.cpp, ...) too: those are the heaviest, each reaching up to its share of models.
void writeApiSourcesApart(const Plan& plan, const std::vector<std::string>& sources, std::string& cmake) {
    std::size_t operations = 0;
    for (const ApiClassPlan& api : plan.apis)
        operations += api.operations.size();
    // The sum over all classes decides, not the size of one: classes of 600 and 400 operations
    // stay batched, 600 and 401 go apart.
    if (operations <= 1000)
        return;
    cmake +=
        "\n# A large client's API classes compile apart in a unity build too: together they cost more.\n";
    cmake += "set_source_files_properties(";
    const std::string baseSource = plan.baseClassName + ".cpp";
    for (const std::string& source : sources) {
        // The choice goes by path: whatever is neither under models/ nor the base class's source
        // counts as an API class's source. A new kind of source in the list would therefore be set
        // apart too unless it is excluded here.
        if (!source.starts_with("models/") && source != baseSource)
            cmake += "\n  " + source;
    }
    cmake += "\n  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)\n\n";
}

} // namespace

void emitCMakeLists(const Plan& plan, const std::vector<std::string>& sources,
                    std::vector<GeneratedFile>& out) {
    // The runtime headers the sources include, to parse once for the whole library.
    std::vector<std::string> precompiled;
    const auto any = [&](ModelPlan::Kind kind) {
        return std::any_of(plan.models.begin(), plan.models.end(),
                           [&](const ModelPlan& m) { return m.kind == kind; });
    };
    // Each header is listed only if the plan has something that needs it, so a client without
    // enumerations does not precompile the enumeration header.
    if (any(ModelPlan::Kind::Object))
        precompiled.emplace_back("<VessaOpenApiCommon/VOAIModel.h>");
    if (any(ModelPlan::Kind::OneOf))
        precompiled.emplace_back("<VessaOpenApiCommon/VOAIOneOf.h>");
    if (any(ModelPlan::Kind::StringEnum) || any(ModelPlan::Kind::IntegerEnum))
        precompiled.emplace_back("<VessaOpenApiCommon/VOAIOpenEnum.h>");
    if (!plan.apis.empty())
        precompiled.emplace_back("<VessaOpenApiCommon/VOAIOperation.h>");
    const std::string& name = plan.libraryName;
    CodeWriter banner;
    writeBanner(
        banner, plan,
        "The client as a library over the installed VessaOpenApiCommon package (or over its target when "
        "this folder is part of a project that has it).");
    // The same lines as a CMake comment: "# " for "// ".
    const std::string& text = banner.text();
    std::string cmake;
    std::size_t start = 0;
    // Drops the two slashes of each line and puts "#" in their place: "// Title" ends at 8, so
    // substr(2, 6) gives " Title" and the next line starts at 9. Every banner line must start with
    // two slashes and end in a newline; without the last newline, end + 1 would wrap to 0 and the
    // loop would start over.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        cmake += "#" + text.substr(start + 2, end - start - 2) + "\n";
        start = end + 1;
    }
    cmake += "cmake_minimum_required(VERSION 3.20)\n";
    cmake += "project(" + name + " LANGUAGES CXX)\n\n";
    cmake += "if(NOT TARGET VessaOpenApiCommon::VessaOpenApiCommon)\n";
    cmake += "  find_package(VessaOpenApiCommon CONFIG REQUIRED)\n";
    cmake += "endif()\n\n";
    cmake += "add_library(" + name;
    for (const std::string& source : sources)
        cmake += "\n  " + source;
    cmake += ")\n";
    writeApiSourcesApart(plan, sources, cmake);
    // PUBLIC passes the language level and, below, the include folder on to whatever links the
    // library. The round-trip driver's target sets neither itself and relies on this.
    cmake += "target_compile_features(" + name + " PUBLIC cxx_std_20)\n";
    cmake += "set_target_properties(" + name + " PROPERTIES CXX_EXTENSIONS OFF)\n";
    cmake += "target_include_directories(" + name + " PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n";
    cmake += "target_link_libraries(" + name + " PUBLIC VessaOpenApiCommon::VessaOpenApiCommon)\n";
    std::string option = name;
    // std::toupper needs a value in the range of unsigned char, hence the lambda's parameter type.
    // A library petClient gets the option PETCLIENT_PRECOMPILE_HEADERS, so two clients in one
    // project can be switched separately.
    std::transform(option.begin(), option.end(), option.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    option += "_PRECOMPILE_HEADERS";
    cmake += "\n# The runtime's headers are parsed once for the whole library (about half of a model's "
             "compile time).\n";
    cmake += "option(" + option + " \"Precompile the runtime headers of " + name + "\" ON)\n";
    cmake += "if(" + option + ")\n";
    cmake += "  target_precompile_headers(" + name + " PRIVATE";
    for (const std::string& header : precompiled)
        cmake += " " + header;
    cmake += ")\n";
    cmake += "endif()\n";
    out.push_back({"CMakeLists.txt", cmake});
}

} // namespace VessaOpenApiGen
