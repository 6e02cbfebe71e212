// ModelBuilder: from a read document to the ApiModel: info, tags, servers, components, security,
// and operations with their parts; then every schema they lead to is read, named, and put into the
// schema graph.
// Thread-safety: used by the thread that resolves.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/ApiModel.h"
#include "resolve/DocumentSet.h"
#include "resolve/OperationParts.h"
#include "resolve/References.h"
#include "resolve/SchemaBuilder.h"

#include <functional>
#include <string>
#include <vector>

namespace VessaOpenApiGen {

// Called as operations are read: how many so far, of how many.
using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

class ModelBuilder {
public:
    // tags: keep only operations with one of these tags (all when empty).
    ModelBuilder(ApiModel& model, DocumentSet& documents, Diagnostics& diagnostics, OpenApiVersion version,
                 const Node& root, std::vector<std::string> tags);

    void build(const ProgressCallback& progress);

private:
    void readInfo();
    void readComponents();
    void readPaths(const ProgressCallback& progress);
    void readPathItem(const Member& path, const Node& item, std::size_t& done, std::size_t total,
                      const ProgressCallback& progress);
    void readOperation(HttpMethod method, const Member& path, const Node& item, const Node& node,
                       const std::vector<Parameter>& pathParameters, const std::vector<Server>& pathServers);
    void mergeParameters(Operation& operation, const Node& node,
                         const std::vector<Parameter>& pathParameters);
    // A parameter that cannot be read is left out (and reported): an operation is still callable
    // without it, and a path variable it leaves open is assumed to be a string.
    std::vector<Parameter> readParameterList(const Node& object);
    bool wanted(const Node& operation);
    // Header parameters that OpenAPI sets elsewhere go: Accept and Content-Type (the media types),
    // and Authorization where a security scheme covers the operation.
    void dropHeadersSetElsewhere(Operation& operation);

    ApiModel& m_model;
    Diagnostics& m_diagnostics;
    OpenApiVersion m_version;
    const Node& m_root;
    const Node* m_components;
    std::vector<std::string> m_tags;
    std::vector<bool> m_tagUsed;
    std::vector<NamedSchema> m_namingComponents; // the component keys that name their schemas
    std::size_t m_ignoredHeaders = 0;            // reported once, at the first
    Location m_firstIgnoredHeader;
    References m_references;
    SchemaBuilder m_schemas;
    OperationParts m_parts;
};

} // namespace VessaOpenApiGen
