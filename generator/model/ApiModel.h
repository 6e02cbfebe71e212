// ApiModel: the resolved document, what the planner reads. Walk it from here: info, servers, tags,
// operations (in document order: paths, then methods as each path item lists them), components,
// and schemas() for every schema reachable from the operations and the components, each with a
// unique raw name. The model owns the documents it was read from, so every node and location it
// hands out stays valid while it lives.
// Thread-safety: immutable once built; any thread may read it.
#pragma once

#include "model/ModelObject.h"
#include "model/Operation.h"
#include "model/Schema.h"
#include "model/SchemaGraph.h"
#include "model/Security.h"
#include "model/Server.h"
#include "read/Document.h"
#include "resolve/OpenApiVersion.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

struct Contact : ModelObject {
    std::string name, url, email;
};

struct License : ModelObject {
    std::string name, url, identifier;
};

struct Info : ModelObject {
    std::string title;
    std::string version; // the API's version, not OpenAPI's
    std::string summary;
    std::string description;
    std::string termsOfService;
    Contact contact;
    License license;
};

struct Tag : ModelObject {
    std::string name;
    std::string description;
};

// A component schema under its key. Several keys may name one schema: a component that is only a
// $ref is another name of what it refers to.
// source: the value under components/schemas (the $ref itself for another name).
struct NamedSchema : ModelObject {
    std::string name;
    const Schema* schema = nullptr;
};

// The named definitions of components, in document order. Schemas are listed here by name;
// the others are resolved copies (their schemas are shared with the operations that use them).
struct Components {
    std::vector<NamedSchema> schemas;
    std::vector<Parameter> parameters;
    std::vector<RequestBody> requestBodies;
    std::vector<Response> responses;
    std::vector<Header> headers;
    std::vector<const SecurityScheme*> securitySchemes;

    const Schema* schema(std::string_view name) const;
    const SecurityScheme* securityScheme(std::string_view name) const;
};

class ApiModel : public ModelObject {
public:
    OpenApiVersion version = OpenApiVersion::V3_1;
    Info info;
    // The document's servers; "/" alone when it lists none, as OpenAPI says.
    std::vector<Server> servers;
    std::vector<Tag> tags;
    std::vector<Operation> operations;
    std::vector<SecurityRequirement> security; // document-level
    Components components;

    // Every schema: components first (document order), then the others in the order they were
    // found. A schema's index is its position here.
    const std::vector<const Schema*>& schemas() const { return m_schemaList; }
    // The schemas' edges and cycles.
    SchemaGraph graph;

    // The files read (the document first, then those its references named).
    const std::vector<std::unique_ptr<Document>>& documents() const { return m_documents; }

private:
    friend class ModelBuilder;
    friend class SchemaBuilder;
    friend std::unique_ptr<ApiModel> resolveDocument(const std::filesystem::path&, const std::string&,
                                                     const std::vector<std::string>&, Diagnostics&,
                                                     const std::function<void(std::size_t, std::size_t)>&);
    std::vector<std::unique_ptr<Document>> m_documents;
    std::deque<Schema> m_schemaStore;
    std::vector<const Schema*> m_schemaList;
    std::deque<SecurityScheme> m_securitySchemeStore;
};

} // namespace VessaOpenApiGen
