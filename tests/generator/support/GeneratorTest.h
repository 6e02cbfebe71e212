// Helpers for the generator's tests: reading a document from text or from tests/generator/documents,
// and the texts of the diagnostics a step reported.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/DocumentReader.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace generatortest {

inline std::filesystem::path documentsDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "documents";
}

// The installed npm packages of tools/ (the feature documents of @readme/oas-examples).
inline std::filesystem::path toolsModulesDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "tools" /
           "node_modules";
}

inline std::unique_ptr<VessaOpenApiGen::Document> parse(const std::string& text, VessaOpenApiGen::Syntax syntax,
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
        case Type::String: out += node.isQuoted() ? "q" : "s"; break;
        case Type::Null: out += "n"; break;
        case Type::Bool: out += "b"; break;
        case Type::Integer: out += "i"; break;
        case Type::Float: out += "f"; break;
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

} // namespace generatortest
