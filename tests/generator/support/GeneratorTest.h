// Helpers for the generator's tests: reading a document from text or from tests/generator/documents,
// and the texts of the diagnostics a step reported.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/DocumentReader.h"
#include "resolve/Resolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace generatortest {

inline std::filesystem::path documentsDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "documents";
}

// The installed npm packages of tools/ (the feature documents of @readme/oas-examples).
inline std::filesystem::path toolsModulesDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "tools" /
           "node_modules";
}

inline std::unique_ptr<VessaOpenApiGen::Document> parse(const std::string& text,
                                                        VessaOpenApiGen::Syntax syntax,
                                                        VessaOpenApiGen::Diagnostics& diagnostics,
                                                        const std::string& name = "test") {
    return VessaOpenApiGen::parseDocument(
        std::make_unique<VessaOpenApiGen::SourceFile>(name, name, text, syntax), diagnostics);
}

// Every diagnostic as formatDiagnostic prints it.
inline std::vector<std::string> messages(const VessaOpenApiGen::Diagnostics& diagnostics) {
    std::vector<std::string> out;
    for (const auto& diagnostic : diagnostics.all())
        out.push_back(VessaOpenApiGen::formatDiagnostic(diagnostic));
    return out;
}

// A node as one line: {key:value,...}, [item,...], and scalars tagged by how they read
// (s"text" string, q"text" quoted string, n null, b bool, i integer, f float), for comparing trees.
inline std::string dump(const VessaOpenApiGen::Node& node) {
    using Type = VessaOpenApiGen::Node::ScalarType;
    std::string out;
    if (node.isMapping()) {
        out += '{';
        for (const auto& member : node.members())
            out += std::string(member.key) + ':' + dump(*member.value) + ',';
        out += '}';
    } else if (node.isSequence()) {
        out += '[';
        for (const auto* item : node.items())
            out += dump(*item) + ',';
        out += ']';
    } else {
        switch (node.scalarType()) {
        case Type::String:
            out += node.isQuoted() ? "q" : "s";
            break;
        case Type::Null:
            out += "n";
            break;
        case Type::Bool:
            out += "b";
            break;
        case Type::Integer:
            out += "i";
            break;
        case Type::Float:
            out += "f";
            break;
        }
        out += '"' + std::string(node.text()) + '"';
    }
    return out;
}

inline std::string joined(const VessaOpenApiGen::Diagnostics& diagnostics) {
    std::string out;
    for (const std::string& line : messages(diagnostics))
        out += line + '\n';
    return out;
}

// Resolves a file of tests/generator/documents (named in diagnostics by its path there).
inline std::unique_ptr<VessaOpenApiGen::ApiModel> resolveFile(const std::string& name,
                                                              VessaOpenApiGen::Diagnostics& diagnostics,
                                                              const std::vector<std::string>& tags = {}) {
    return VessaOpenApiGen::resolveDocument(documentsDir() / name, name, tags, diagnostics);
}

// Writes text into a fresh file of the test's temporary folder and resolves it.
inline std::unique_ptr<VessaOpenApiGen::ApiModel>
resolveText(const std::string& text, const std::string& fileName, VessaOpenApiGen::Diagnostics& diagnostics) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart runs of the same test at the same time (other build trees).
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vessa-generator-tests" /
        (std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / fileName, std::ios::binary) << text;
    return VessaOpenApiGen::resolveDocument(dir / fileName, fileName, {}, diagnostics);
}

// The node as JSON text with every mapping's members in reverse order: the same document to any
// reader that keeps no order it should not.
inline std::string reversedJson(const VessaOpenApiGen::Node& node) {
    using Type = VessaOpenApiGen::Node::ScalarType;
    auto string = [](std::string_view text) {
        std::string out = "\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    };
    if (node.isMapping()) {
        std::string out = "{";
        const auto members = node.members();
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            out += (it == members.rbegin() ? "" : ",") + string(it->key) + ":" + reversedJson(*it->value);
        return out + "}";
    }
    if (node.isSequence()) {
        std::string out = "[";
        for (const auto* item : node.items())
            out += (out.size() > 1 ? "," : "") + reversedJson(*item);
        return out + "]";
    }
    const bool jsonNumber = node.text().find_first_not_of("0123456789+-.eE") == std::string_view::npos;
    switch (node.scalarType()) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return *node.toBool() ? "true" : "false";
    case Type::Integer:
    case Type::Float:
        return jsonNumber && !node.text().starts_with('+') ? std::string(node.text()) : string(node.text());
    case Type::String:
        break;
    }
    return string(node.text());
}

// Every schema's name by where it is defined (its pointer, and its file when that is not the
// document itself), which no key order moves.
inline std::map<std::string, std::string> namesByPlace(const VessaOpenApiGen::ApiModel& model) {
    std::map<std::string, std::string> out;
    const auto* root = &model.documents().front()->file();
    for (const auto* schema : model.schemas()) {
        const auto& file = schema->source->file();
        const std::string where =
            &file == root ? "" : std::filesystem::path(file.displayName()).filename().string();
        out[where + "#" + schema->source->pointer()] = schema->name;
    }
    return out;
}

} // namespace generatortest
