/*
 * Generates a command-line program that calls the operations of a client one after another against
 * one server and prints a JSON line for each. Two sources are fixed text, the Run class that does
 * the waiting and printing; the others are written from the plan: a main, a shared header and one
 * source per API class. For each operation, callArguments finds samples in the description and
 * turns them into C++ expressions, which callsSource places in a call through Run.
 * emitRoundTripDriver collects the files and adds the executable to the CMakeLists.txt that must
 * already be in the list.
 */
#include "emit/RoundTripDriverEmitter.h"

#include "emit/FileLayout.h"
#include "emit/TypeNames.h"
#include "plan/CppLiteral.h"
#include "plan/SampleValue.h"

#include <algorithm>
#include <set>

namespace VessaOpenApiGen {

namespace {

// What every driver shares: the command line, the event loop, one call at a time and the lines
// it prints. Generated the same for every client.
constexpr std::string_view kRunHeader = R"(#pragma once

#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIBox.h>
#include <VessaOpenApiCommon/VOAICall.h>
#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>
#include <VessaOpenApiCommon/VOAINullable.h>
#include <VessaOpenApiCommon/VOAIOneOf.h>
#include <VessaOpenApiCommon/VOAIResult.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VString.h>

#include <optional>
#include <string_view>
#include <utility>

namespace roundtrip {

// The JSON text of a sample value (any JSON value, scalars too).
VJsonValue parseJson(std::string_view json);

// A value of T decoded from JSON text by the runtime's conversions.
template <typename T> T sample(std::string_view json) {
    T value{};
    VessaOpenApiCommon::fromJsonValue(value, parseJson(json));
    return value;
}

class Run {
public:
    Run(int argc, char** argv);
    // The command line was understood.
    bool valid() const { return m_valid; }

    // Every operation of the API object to the base URL, made-up credentials, a timeout.
    void configure(VessaOpenApiCommon::VOAIBaseApi& api) const;
    // A small file to upload.
    VessaOpenApiCommon::VOAIHttpFileElement file() const;

    // Lists the operation, or calls it (start(context, callback) sends it), waits for its result
    // and prints it.
    template <typename Result, typename Start>
    void call(const char* method, const char* path, const char* operation, Start start) {
        if (m_listing) {
            printOperation(method, path, operation);
            return;
        }
        std::optional<VessaOpenApiCommon::VOAIResponse> answer;
        VObject context;
        start(&context, [&](const Result& result) {
            answer = static_cast<const VessaOpenApiCommon::VOAIResponse&>(result);
            m_loop.quit();
        });
        if (!answer)
            m_loop.exec();
        printAnswer(method, path, operation, *answer);
    }

private:
    void printOperation(const char* method, const char* path, const char* operation) const;
    void printAnswer(const char* method, const char* path, const char* operation,
                     const VessaOpenApiCommon::VOAIResponse& answer) const;

    VEventLoop m_loop;
    bool m_valid = false;
    bool m_listing = false;
    VString m_baseUrl;
    VStringList m_headers;
    VString m_directory;
};

} // namespace roundtrip
)";

// Raw text that goes into the client as it stands, so a note added between its delimiters is
// generated too. Run's constructor leaves m_valid false on an argument it does not know, and
// configure points the operations at the given base URL before a call is made. parseJson gives a
// null value for text that does not parse. utf8Prefix steps back over continuation bytes: with a
// three-byte character at 4095 to 4097 and a limit of 4096, it keeps 4095 bytes and drops the
// whole character.
constexpr std::string_view kRunSource = R"(#include "roundtrip/RoundTripRun.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>

#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestAccessManager.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <unistd.h>

using namespace VessaOpenApiCommon;

namespace roundtrip {

namespace {

// The body printed with an answer that is not a success: enough to see what the server said.
constexpr std::ptrdiff_t kBodyLimit = 4096;

const char* outcomeName(VOAIResponse::Outcome outcome) {
    switch (outcome) {
    case VOAIResponse::Succeeded:
        return "Succeeded";
    case VOAIResponse::HttpError:
        return "HttpError";
    case VOAIResponse::NetworkError:
        return "NetworkError";
    case VOAIResponse::Cancelled:
        return "Cancelled";
    case VOAIResponse::InvalidResponse:
        return "InvalidResponse";
    case VOAIResponse::NotSent:
        return "NotSent";
    }
    return "NotSent";
}

void printLine(const VJsonObject& line) {
    const VByteArray text = VJsonDocument(line).toJson(VJsonDocument::Compact);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

VJsonObject operationLine(const char* method, const char* path, const char* operation) {
    VJsonObject line;
    line.insert("method", VJsonValue(method));
    line.insert("path", VJsonValue(path));
    line.insert("operation", VJsonValue(operation));
    return line;
}

// The first `limit` bytes, not cutting a UTF-8 sequence in two.
VByteArray utf8Prefix(const VByteArray& bytes, std::ptrdiff_t limit) {
    if (bytes.size() <= limit)
        return bytes;
    std::ptrdiff_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

} // namespace

VJsonValue parseJson(std::string_view json) {
    // Wrapped in an array: a document's root is an object or an array.
    VByteArray text("[");
    text.append(json.data(), static_cast<std::ptrdiff_t>(json.size()));
    text.append("]");
    const VJsonDocument document = VJsonDocument::fromJson(text);
    return document.isArray() && !document.array().isEmpty() ? document.array().first() : VJsonValue();
}

Run::Run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0) {
            m_listing = true;
        } else if (std::strcmp(argv[i], "--base-url") == 0 && i + 1 < argc) {
            m_baseUrl = VString::fromUtf8(argv[++i]);
        } else if (std::strcmp(argv[i], "--header") == 0 && i + 1 < argc) {
            m_headers.push_back(VString::fromUtf8(argv[++i]).toLower());
        } else {
            std::fprintf(stderr, "usage: %s --list | --base-url URL [--header NAME]...\n", argv[0]);
            return;
        }
    }
    m_valid = m_listing || !m_baseUrl.isEmpty();
    if (!m_valid)
        std::fprintf(stderr, "usage: %s --list | --base-url URL [--header NAME]...\n", argv[0]);
    // Downloads and the file to upload go into a folder of this run's own.
    m_directory = VDir::tempPath() + "/roundtrip-driver-" + VString::number(static_cast<std::int64_t>(::getpid()));
}

void Run::configure(VOAIBaseApi& api) const {
    for (const VString& operation : api.operations())
        api.setServersForOperation(operation, {VOAIServerConfiguration(m_baseUrl, VString(), {})});
    api.setTimeOut(std::chrono::seconds(30));
    // A redirect is the answer: following it would leave the server for a host the document names.
    if (VRestAccessManager* rest = api.restAccessManager()) {
        if (VNetworkAccessManager* network = rest->networkAccessManager())
            network->setMaxRedirects(0);
    }
    api.setBearerToken("roundtrip-token");
    api.setUsername("roundtrip");
    api.setPassword("roundtrip-password");
    VDir().mkpath(m_directory);
    api.setWorkingDirectory(m_directory);
}

VOAIHttpFileElement Run::file() const {
    const VString path = m_directory + "/upload.txt";
    VDir().mkpath(m_directory);
    VFile file(path);
    if (file.open(VIODevice::WriteOnly | VIODevice::Truncate))
        file.write(VByteArray("sample"));
    VOAIHttpFileElement element(path);
    element.setMimeType("text/plain");
    return element;
}

void Run::printOperation(const char* method, const char* path, const char* operation) const {
    printLine(operationLine(method, path, operation));
}

void Run::printAnswer(const char* method, const char* path, const char* operation,
                      const VOAIResponse& answer) const {
    VJsonObject line = operationLine(method, path, operation);
    line.insert("outcome", VJsonValue(outcomeName(answer.outcome)));
    line.insert("status", VJsonValue(answer.httpStatus));
    line.insert("contentType", VJsonValue(VString::fromUtf8(answer.headers.value("content-type"))));
    VJsonObject headers;
    for (const VString& name : m_headers) {
        if (answer.headers.contains(name))
            headers.insert(name, VJsonValue(VString::fromUtf8(answer.headers.value(name))));
    }
    line.insert("headers", VJsonValue(headers));
    line.insert("error", VJsonValue(answer.errorString));
    if (answer.outcome != VOAIResponse::Succeeded)
        line.insert("body", VJsonValue(VString::fromUtf8(utf8Prefix(answer.body, kBodyLimit))));
    printLine(line);
}

} // namespace roundtrip
)";

// Looks for an exact match of the media type and otherwise settles for the first one the body
// lists, so a sample can still be made. The result is null without a request body or without
// content, and callers must check it. It points into the description and must not outlive it.
const MediaType* mediaTypeOf(const OperationPlan& operation, const std::string& mediaType) {
    const Operation& source = *operation.source;
    if (!source.requestBody)
        return nullptr;
    for (const MediaType& media : source.requestBody->content) {
        if (media.mediaType == mediaType)
            return &media;
    }
    return source.requestBody->content.empty() ? nullptr : &source.requestBody->content.front();
}

// Compares the location as well as the name, since a description may have a query parameter and a
// header of the same name. Null when neither list entry fits; parameterSample accepts that.
const Parameter* parameterOf(const OperationPlan& operation, const ParameterPlan& parameter) {
    for (const Parameter& candidate : operation.source->parameters) {
        if (candidate.name == parameter.wireName && candidate.in == parameter.in)
            return &candidate;
    }
    return nullptr;
}

// A parameter's own example, else its first named one, else its schema's sample.
std::string parameterSample(const Parameter* parameter) {
    if (!parameter)
        return sampleJson(nullptr);
    // An example that is JSON null counts as none, here and among the named ones below, so the
    // search goes on to the next source.
    if (parameter->example && !parameter->example->isNull())
        return nodeJson(*parameter->example);
    for (const Example& example : parameter->examples) {
        if (example.value && !example.value->isNull())
            return nodeJson(*example.value);
    }
    // A parameter described by content carries its schema there, so its own schema field is read
    // only when content is empty.
    if (!parameter->content.empty())
        return sampleJson(parameter->content.front().schema);
    return sampleFieldJson(parameter->schema);
}

// The expression of a required argument of `type` holding the sample `json`.
std::string sampleExpression(const CppType& type, const std::string& json, const Plan& plan) {
    // A file has no JSON form to decode; Run writes a small one to disk and the sample text is
    // ignored.
    if (type.kind == CppType::Kind::File)
        return "run.file()";
    // A list of files gets one element, so that the request has a part to send.
    if (type.kind == CppType::Kind::List && type.inner().kind == CppType::Kind::File)
        return "VList<VOAIHttpFileElement>{run.file()}";
    // For a type spelled T and the sample 1 this gives ::roundtrip::sample<T>("1"). The leading
    // colons matter because the expression stands inside the client's own namespace.
    return "::roundtrip::sample<" + spellType(type, plan, Spelling::Source) + ">(" + cppStringLiteral(json) +
           ")";
}

// The arguments of one operation's call, in the order of its method (required parameters, then
// the required body or fields; the optional ones are left at their defaults), as declarations of
// locals and the argument list.
struct CallArguments {
    // Complete declarations, for required arguments only.
    std::vector<std::string> locals;
    // One entry for each argument of the method, optional ones included: the name of a local, or
    // "{}".
    std::vector<std::string> arguments;
};

// Goes over the parameters and the body twice, required ones first, because the result is matched
// to the method's signature by position alone. With a required id, an optional limit and a
// required body, the first pass adds arg0 for id and arg1 for the body, the second adds "{}" for
// limit: arg0, arg1, {}. A change to the parameter order of the generated methods has to be
// repeated here.
CallArguments callArguments(const OperationPlan& operation, const Plan& plan) {
    CallArguments out;
    const auto addExpression = [&](bool required, const std::string& expression) {
        // An optional argument cannot simply be left out, since the context and the callback
        // follow it in the call.
        if (!required) {
            out.arguments.emplace_back("{}");
            return;
        }
        // Numbered by the locals so far, before this one is added: the first is arg0.
        const std::string local = "arg" + std::to_string(out.locals.size());
        out.locals.push_back("const auto " + local + " = " + expression + ";");
        out.arguments.push_back(local);
    };
    const auto add = [&](bool required, const CppType& type, const std::string& json) {
        addExpression(required, required ? sampleExpression(type, json, plan) : "");
    };
    // Null without a body, or when the description lists no content for it; the uses below check
    // for that.
    const MediaType* media = operation.body ? mediaTypeOf(operation, operation.body->mediaType) : nullptr;
    for (const bool required : {true, false}) {
        for (const ParameterPlan& parameter : operation.parameters) {
            if (parameter.required == required)
                add(required, parameter.type,
                    required ? parameterSample(parameterOf(operation, parameter)) : "");
        }
        if (!operation.body)
            continue;
        const BodyPlan& body = *operation.body;
        // Without fields the body is one argument; otherwise each field is an argument of its own
        // and the body itself is not passed.
        if (body.fields.empty()) {
            if (body.required == required) {
                std::string json;
                // The media type's own example goes before a sample made from its schema. In the
                // second pass json stays empty, as add then writes "{}" and does not look at it.
                if (required && media && media->example && !media->example->isNull())
                    json = nodeJson(*media->example);
                else if (required)
                    json = sampleJson(media ? media->schema : nullptr);
                // A form body's sum type holds the sample as its first alternative: decoded into the
                // sum it could stay JSON that no alternative fits, which is not sent.
                if (!body.alternatives.empty() && required)
                    addExpression(required, spellType(body.type, plan, Spelling::Source) + "(" +
                                                sampleExpression(plan.models[body.type.model].alternatives[0],
                                                                 json, plan) +
                                                ")");
                else
                    add(required, body.type, json);
            }
            continue;
        }
        for (const BodyFieldPlan& field : body.fields) {
            if (field.required != required)
                continue;
            // The field's own flag decides here, not the body's. A field that the schema does not
            // have leaves property null and gets the sample for no schema.
            const Property* property =
                required && media && media->schema ? findProperty(*media->schema, field.wireName) : nullptr;
            add(required, field.type, required ? sampleFieldJson(property ? property->schema : nullptr) : "");
        }
    }
    return out;
}

// The declaration, the definition and the call in main all take the name from here, so they cannot
// drift apart.
std::string callsFunction(const ApiClassPlan& api) {
    return "call" + api.className;
}

// Writes one function per API class, with the operations in the plan's order.
GeneratedFile callsSource(const Plan& plan, const ApiClassPlan& api) {
    CodeWriter c;
    writeBanner(c, plan, "The round trips of " + api.className + "'s operations (the round-trip driver).");
    c.line("#include \"roundtrip/RoundTripCalls.h\"");
    c.line("#include \"roundtrip/RoundTripRun.h\"");
    c.line();
    c.line("#include \"" + api.className + ".h\"");
    // The first alternatives that form bodies' sum types are made of (a type-erased sum only
    // declares them).
    std::set<std::string> alternatives;
    // The set drops repeated classes and sorts the rest, so the includes do not depend on the
    // order of the operations. An optional body is passed as "{}" and names no alternative, hence
    // the test for required.
    for (const OperationPlan& operation : api.operations) {
        if (operation.body && !operation.body->alternatives.empty() && operation.body->required) {
            const CppType& first = plan.models[operation.body->type.model].alternatives[0];
            // The alternative may be boxed; the model index that leads to the class name is read
            // from the type inside the box.
            alternatives.insert(plan.models[first.unboxed().model].className);
        }
    }
    for (const std::string& name : alternatives)
        c.line("#include \"models/" + name + ".h\"");
    c.line();
    c.line("#include <utility>");
    c.line();
    c.line("using namespace VessaOpenApiCommon;");
    openNamespace(c, plan);
    c.open("void " + callsFunction(api) + "(::roundtrip::Run& run)");
    c.line(api.className + " api;");
    // Must come before the first call: it sends the operations to the base URL of the command line
    // and sets the timeout, the working folder and the bearer and basic credentials. The next line
    // adds the API keys, which depend on the description.
    c.line("run.configure(api);");
    c.line("setRoundTripCredentials(api);");
    for (const OperationPlan& operation : api.operations) {
        const CallArguments call = callArguments(operation, plan);
        std::vector<std::string> arguments = call.arguments;
        // These two names are the parameters of the lambda written below, and they end the
        // argument list of each method.
        arguments.emplace_back("context");
        arguments.emplace_back("std::move(callback)");
        // A block for each operation lets the numbering start again at arg0 and ends the life of
        // its samples before the next operation.
        c.line("{");
        c.indent();
        for (const std::string& local : call.locals)
            c.line(local);
        // Names the result type, which Run::call cannot deduce, and leaves the type of the lambda
        // to deduction. Run::call runs the lambda before it returns and waits for the answer, so
        // capturing the locals by reference holds. With --list it prints the operation and the
        // lambda does not run, though the samples above are still built.
        c.line("run.call<" + api.className + "::" + operation.resultName + ">(");
        c.indent();
        c.line(cppStringLiteral(operation.httpMethod) + ", " + cppStringLiteral(operation.path) + ", " +
               cppStringLiteral(operation.methodName) + ", [&](const VObject* context, auto callback) {");
        c.indent();
        c.call({}, "api." + operation.methodName, arguments, ";");
        c.dedent();
        c.line("});");
        c.dedent();
        // Ends the block opened by hand above, together with its indentation.
        c.close();
    }
    c.close();
    closeNamespace(c, plan);
    return {"roundtrip/" + api.className + "RoundTrips.cpp", c.text()};
}

GeneratedFile callsHeader(const Plan& plan) {
    CodeWriter h;
    writeBanner(h, plan,
                "The round trips of each API class and the credentials they use (the round-trip driver).");
    h.line("#pragma once");
    h.line();
    h.line("#include \"" + plan.baseClassName + ".h\"");
    h.line();
    // A forward declaration is enough for functions that take a reference. It stands outside the
    // client's namespace, so that ::roundtrip::Run names the one class all of them share.
    h.line("namespace roundtrip {");
    h.line("class Run;");
    h.line("} // namespace roundtrip");
    openNamespace(h, plan);
    h.comment("A made-up key for every API key scheme of the description.");
    h.line("void setRoundTripCredentials(" + plan.baseClassName + "& api);");
    for (const ApiClassPlan& api : plan.apis)
        h.line("void " + callsFunction(api) + "(::roundtrip::Run& run);");
    closeNamespace(h, plan);
    return {"roundtrip/RoundTripCalls.h", h.text()};
}

GeneratedFile mainSource(const Plan& plan) {
    CodeWriter c;
    writeBanner(c, plan, "The round-trip driver: every operation once, against one server.");
    c.line("#include \"roundtrip/RoundTripCalls.h\"");
    c.line("#include \"roundtrip/RoundTripRun.h\"");
    openNamespace(c, plan);
    c.open("void setRoundTripCredentials(" + plan.baseClassName + "& api)");
    bool any = false;
    for (const SecuritySchemePlan& scheme : plan.securitySchemes) {
        // Basic and bearer credentials are set in Run::configure for any client; only API keys
        // need the names from the description.
        if (scheme.kind != SecuritySchemePlan::Kind::ApiKey)
            continue;
        c.line("api.setApiKey(" + cppStringLiteral(scheme.wireName) + ", \"roundtrip-key\");");
        any = true;
    }
    // Keeps the parameter used when there is no API key scheme, so the compiler does not warn
    // about it.
    if (!any)
        c.line("static_cast<void>(api);");
    c.close();
    closeNamespace(c, plan);
    c.line();
    c.open("int main(int argc, char** argv)");
    c.line("::roundtrip::Run run(argc, argv);");
    // The constructor has already printed the usage, so main only returns a code that differs from
    // a finished run.
    c.line("if (!run.valid())");
    c.indent();
    c.line("return 2;");
    c.dedent();
    // main stands outside the client's namespace, so the calls are qualified. They share one Run,
    // and with it one event loop and one set of options.
    for (const ApiClassPlan& api : plan.apis)
        c.line(plan.namespaceName + "::" + callsFunction(api) + "(run);");
    // A finished run returns 0 whatever the operations gave: failures show in the outcome of the
    // printed lines, not in the exit code.
    c.line("return 0;");
    c.close();
    return {"roundtrip/main.cpp", c.text()};
}

// Puts the banner in front of a fixed text, which is otherwise copied unchanged.
GeneratedFile bannered(const Plan& plan, std::string path, std::string_view what, std::string_view text) {
    CodeWriter banner;
    writeBanner(banner, plan, what);
    return {std::move(path), banner.text() + std::string(text)};
}

} // namespace

void emitRoundTripDriver(const Plan& plan, std::vector<GeneratedFile>& files) {
    std::vector<std::string> sources{"roundtrip/RoundTripRun.cpp", "roundtrip/main.cpp"};
    files.push_back(
        bannered(plan, "roundtrip/RoundTripRun.h", "What every round-trip driver shares.", kRunHeader));
    files.push_back(bannered(plan, "roundtrip/RoundTripRun.cpp", {}, kRunSource));
    files.push_back(callsHeader(plan));
    files.push_back(mainSource(plan));
    for (const ApiClassPlan& api : plan.apis) {
        files.push_back(callsSource(plan, api));
        // Takes the path from the file just added, so the target lists exactly what was generated.
        sources.push_back(files.back().path);
    }
    // Makes the target's list independent of the order of the API classes. The comparison is by
    // character code, so capitals go before main.cpp.
    std::sort(sources.begin(), sources.end());

    std::string target =
        "\n# The round-trip driver: every operation once against one server (--roundtrip-driver).\n";
    target += "add_executable(roundtrip-driver";
    for (const std::string& source : sources)
        target += "\n  " + source;
    target += ")\n";
    // Linking the library also brings its include folder, through which the driver finds its own
    // headers under roundtrip/ and those of the client.
    target += "target_link_libraries(roundtrip-driver PRIVATE " + plan.libraryName + ")\n";
    // By reference, since the text is appended to the file in the list itself.
    for (GeneratedFile& file : files) {
        if (file.path == "CMakeLists.txt")
            file.content += target;
    }
    // Sorts the whole list, the client's earlier files included, so the new ones take their place
    // among them by path.
    std::sort(files.begin(), files.end(),
              [](const GeneratedFile& a, const GeneratedFile& b) { return a.path < b.path; });
}

} // namespace VessaOpenApiGen
