/*
 * Turns the root node of an OpenAPI document into the ApiModel. Data moves from general to
 * particular: the document's info, tags and servers, then its components and security, then the
 * paths, where each operation is put together from its own members and the defaults of its path
 * item and the document. References go through m_references, schemas through m_schemas, and
 * parameters, bodies, responses and headers through m_parts, which is built on the other two. A
 * part that cannot be read is dropped while the rest goes on. Schemas are finished, named and put
 * in a graph last, once every operation has been read.
 */
#include "resolve/ModelBuilder.h"

#include "resolve/Fields.h"
#include "resolve/Naming.h"
#include "resolve/SecurityReader.h"
#include "resolve/ServerReader.h"

#include <VessaCore/VByteArray.h>

#include <algorithm>

namespace VessaOpenApiGen {

namespace {

// A missing or wrongly typed "components" gives null, which componentSection accepts in turn, so
// callers need test only the section they ask for.
const Node* componentsOf(const Node& root) {
    const Node* components = root.find("components");
    return components && components->isMapping() ? components : nullptr;
}

const Node* componentSection(const Node* components, std::string_view section) {
    const Node* found = components ? components->find(section) : nullptr;
    return found && found->isMapping() ? found : nullptr;
}

// The template variables of a path: "/pets/{petId}" has "petId".
std::vector<std::string> pathVariables(std::string_view path) {
    std::vector<std::string> names;
    // For "/pets/{petId}" open is 6 and close is 12, so substr(7, 5) gives "petId". A "{" with no
    // "}" after it ends the scan, and the names found before it are kept.
    for (std::size_t open = path.find('{'); open != std::string_view::npos; open = path.find('{', open + 1)) {
        const std::size_t close = path.find('}', open);
        if (close == std::string_view::npos)
            break;
        names.emplace_back(path.substr(open + 1, close - open - 1));
    }
    return names;
}

std::string describeOperation(HttpMethod method, std::string_view path) {
    return std::string(methodName(method)) + " " + std::string(path);
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here. m_tags
// must come before m_tagUsed, which takes its size from it (the tags argument has been moved from
// by then), and m_components must come before m_schemas and m_parts, which are given its value.
ModelBuilder::ModelBuilder(ApiModel& model, DocumentSet& documents, Diagnostics& diagnostics,
                           OpenApiVersion version, const Node& root, std::vector<std::string> tags)
    : m_model(model), m_diagnostics(diagnostics), m_version(version), m_root(root),
      m_components(componentsOf(root)), m_tags(std::move(tags)), m_tagUsed(m_tags.size(), false),
      m_references(documents, diagnostics),
      m_schemas(model, m_references, diagnostics, version, componentSection(m_components, "schemas")),
      m_parts(m_references, m_schemas, diagnostics, version, m_components) {}

// The order of the steps matters. Security requirements are read against the security schemes that
// readComponents stores, and readPaths copies the document's servers and security into operations
// that have none of their own, so all of these must be in the model before the paths are read.
void ModelBuilder::build(const ProgressCallback& progress) {
    m_model.version = m_version;
    m_model.source = &m_root;
    readInfo();
    readComponents();
    if (const Node* security = m_root.find("security"))
        m_model.security = readSecurityRequirements(*security, m_model.components, m_diagnostics);
    readPaths(progress);
    if (const Node* webhooks = mappingField(m_root, "webhooks", m_diagnostics);
        webhooks && webhooks->size() > 0)
        m_diagnostics.warning(webhooks->location(),
                              "webhooks are requests the API sends, not calls a client makes: "
                              "they are left out");
    // Runs after readPaths, since wanted sets the flags while the operations are visited. A tag
    // that is still unmarked matched nothing, which may well be a misspelling by the user; there
    // is no node to point at, so the location is empty.
    for (std::size_t i = 0; i < m_tags.size(); ++i) {
        if (!m_tagUsed[i])
            m_diagnostics.warning({}, "no operation has the tag " + quoteText(m_tags[i]));
    }
    if (m_ignoredHeaders > 0) {
        m_diagnostics.warning(
            m_firstIgnoredHeader,
            std::to_string(m_ignoredHeaders) +
                " header parameters named Accept, Content-Type or Authorization are ignored, as "
                "OpenAPI says: the media types and security schemes set these headers (this is "
                "the first)");
    }
    // Must follow the last read, because parameters, bodies and responses of operations reach
    // m_schemas through m_parts. Naming uses the component keys gathered in readComponents, and
    // the graph is built from the model's complete list of schemas.
    m_schemas.finish();
    nameSchemas(m_model.m_schemaStore, m_namingComponents, m_root.file());
    m_model.graph = SchemaGraph(m_model.m_schemaList);
}

// Absent members leave their model fields as they were, so a document without "info" still gives a
// model. The source pointers refer to nodes of the document and are valid only as long as it
// lives.
void ModelBuilder::readInfo() {
    if (const Node* info = mappingField(m_root, "info", m_diagnostics)) {
        Info& out = m_model.info;
        out.source = info;
        out.title = stringField(*info, "title", m_diagnostics);
        out.version = stringField(*info, "version", m_diagnostics);
        out.summary = stringField(*info, "summary", m_diagnostics);
        out.description = stringField(*info, "description", m_diagnostics);
        out.termsOfService = stringField(*info, "termsOfService", m_diagnostics);
        if (const Node* contact = mappingField(*info, "contact", m_diagnostics)) {
            out.contact.source = contact;
            out.contact.name = stringField(*contact, "name", m_diagnostics);
            out.contact.url = stringField(*contact, "url", m_diagnostics);
            out.contact.email = stringField(*contact, "email", m_diagnostics);
        }
        if (const Node* license = mappingField(*info, "license", m_diagnostics)) {
            out.license.source = license;
            out.license.name = stringField(*license, "name", m_diagnostics);
            out.license.url = stringField(*license, "url", m_diagnostics);
            out.license.identifier = stringField(*license, "identifier", m_diagnostics);
        }
    }
    if (const Node* tags = sequenceField(m_root, "tags", m_diagnostics)) {
        for (const Node* node : tags->items()) {
            if (!node->isMapping())
                continue;
            Tag& tag = m_model.tags.emplace_back();
            tag.source = node;
            tag.name = stringField(*node, "name", m_diagnostics);
            tag.description = stringField(*node, "description", m_diagnostics);
        }
    }
    m_model.servers = readServers(m_root, m_diagnostics);
    // OpenAPI's default when no server is given. It also keeps m_model.servers from being empty,
    // which readOperation relies on: its last fallback is this list, so each operation gets at
    // least one server.
    if (m_model.servers.empty()) {
        Server& server = m_model.servers.emplace_back();
        server.url = "/";
    }
}

// Each section is optional, and an entry that yields nothing is skipped without affecting its
// neighbours. The entries are read here whether or not an operation uses them.
void ModelBuilder::readComponents() {
    Components& components = m_model.components;
    if (const Node* schemes = componentSection(m_components, "securitySchemes")) {
        for (const Member& member : schemes->members()) {
            const References::Target target = m_references.follow(*member.value);
            if (!target.node)
                continue;
            // The store owns the scheme and components.securitySchemes only points to it, so the
            // store must be a container that leaves its elements in place as it grows.
            if (auto scheme = readSecurityScheme(member.key, *target.node, m_diagnostics))
                components.securitySchemes.push_back(
                    &m_model.m_securitySchemeStore.emplace_back(std::move(*scheme)));
        }
    }
    // Component schemas first, so that they lead the model's list of schemas.
    if (const Node* schemas = componentSection(m_components, "schemas")) {
        for (const Member& member : schemas->members()) {
            const Schema* schema = m_schemas.schemaAt(*member.value);
            if (!schema)
                continue;
            // Every readable key is listed here, but not every key may name a schema. Say Pet is
            // defined in place, Animal is a $ref to Pet and Beast a $ref to Animal, and all three
            // give Pet's schema. Pet passes the test below by its own node and Animal by the one
            // step resolve takes; Beast's one step ends at Animal's node, so it stays out of
            // m_namingComponents.
            NamedSchema& named = components.schemas.emplace_back();
            named.source = member.value;
            named.name = std::string(member.key);
            named.schema = schema;
            // A key names the schema it defines, or the one its $ref names straight away (not
            // through another component: that is a further name of the same thing).
            if (schema->source == member.value || m_references.resolve(*member.value).node == schema->source)
                m_namingComponents.push_back(components.schemas.back());
        }
    }
    if (const Node* parameters = componentSection(m_components, "parameters")) {
        for (const Member& member : parameters->members()) {
            if (auto parameter = m_parts.parameter(*member.value))
                components.parameters.push_back(std::move(*parameter));
        }
    }
    if (const Node* bodies = componentSection(m_components, "requestBodies")) {
        for (const Member& member : bodies->members()) {
            if (auto body = m_parts.requestBody(*member.value))
                components.requestBodies.push_back(std::move(*body));
        }
    }
    if (const Node* responses = componentSection(m_components, "responses")) {
        for (const Member& member : responses->members()) {
            // The key under components is a name, not a status: the status is the using operation's.
            if (auto response = m_parts.response(*member.value, ResponseStatus{}))
                components.responses.push_back(std::move(*response));
        }
    }
    if (const Node* headers = componentSection(m_components, "headers")) {
        for (const Member& member : headers->members()) {
            if (auto header = m_parts.header(member.key, *member.value))
                components.headers.push_back(std::move(*header));
        }
    }
}

// Works in two passes: the first filters the path items and counts the operations, the second
// reads them. Without the count, progress could not give a total from its first call on.
void ModelBuilder::readPaths(const ProgressCallback& progress) {
    const Node* paths = mappingField(m_root, "paths", m_diagnostics);
    if (!paths)
        return;
    // The path items first (followed past their $refs), so that progress knows the operations' count.
    std::vector<std::pair<const Member*, const Node*>> items;
    std::size_t total = 0;
    for (const Member& path : paths->members()) {
        // Keys starting with "x-" are extensions and are skipped silently; any other key without a
        // leading "/" gets a warning.
        if (!path.key.starts_with('/')) {
            if (!path.key.starts_with("x-")) {
                m_diagnostics.warning(path.value->location(),
                                      "the path " + quoteText(path.key) +
                                          " does not start with \"/\"; it is left out");
            }
            continue;
        }
        const Node* item = m_references.follow(*path.value).node;
        if (!item)
            continue;
        if (!item->isMapping()) {
            if (!item->isNull())
                reportIgnored(*item, path.key, "a path item (a mapping)", m_diagnostics);
            continue;
        }
        // Keeps the original member beside the followed node: the path text comes from the
        // member's key, the contents from the node its $ref leads to.
        items.emplace_back(&path, item);
        // Counts every key that is a method, even for operations the tag filter will leave out,
        // because readPathItem advances done for the same keys. An item with "get", "post" and
        // "summary" adds 2.
        for (const Member& member : item->members())
            total += methodFromKey(member.key) ? 1 : 0;
    }
    std::size_t done = 0;
    for (const auto& [path, item] : items)
        readPathItem(*path, *item, done, total, progress);
}

// The shared parameters and servers are read once, before the loop, so a fault in them is reported
// once and not again for each operation of the path.
void ModelBuilder::readPathItem(const Member& path, const Node& item, std::size_t& done, std::size_t total,
                                const ProgressCallback& progress) {
    const std::vector<Parameter> parameters = readParameterList(item);
    const std::vector<Server> servers = readServers(item, m_diagnostics);
    for (const Member& member : item.members()) {
        const auto method = methodFromKey(member.key);
        if (!method)
            continue;
        if (!member.value->isMapping())
            reportIgnored(*member.value, member.key, "an operation (a mapping)", m_diagnostics);
        else if (wanted(*member.value))
            readOperation(*method, path, item, *member.value, parameters, servers);
        // Reached for skipped and malformed operations as well, so done ends equal to total.
        if (progress)
            progress(++done, total);
    }
}

// Call this only after operation.security has its final value, inherited or own, since that
// decides what happens to an Authorization parameter.
void ModelBuilder::dropHeadersSetElsewhere(Operation& operation) {
    using Vessa::asciiEqualsIgnoreCase;
    // An empty requirement asks for no scheme, so a list holding only empty ones leaves the
    // Authorization parameter in place. One non-empty requirement is enough to drop it, even
    // beside an empty one.
    const bool schemeSetsAuthorization = std::any_of(operation.security.begin(), operation.security.end(),
                                                     [](const SecurityRequirement& r) { return !r.empty(); });
    std::erase_if(operation.parameters, [&](const Parameter& parameter) {
        if (parameter.in != ParameterLocation::Header)
            return false;
        // Header names are compared without regard to case, as HTTP treats them: "content-type" is
        // dropped like "Content-Type".
        const bool mediaType = asciiEqualsIgnoreCase(parameter.name, "Accept") ||
                               asciiEqualsIgnoreCase(parameter.name, "Content-Type");
        // Where no security scheme covers the operation, its Authorization parameter is the only way
        // to authenticate: it stays.
        const bool authorization =
            asciiEqualsIgnoreCase(parameter.name, "Authorization") && schemeSetsAuthorization;
        if (!mediaType && !authorization)
            return false;
        // Counts over the whole run and keeps the location of the first, so that build can give
        // one warning in place of one per header. The count is right because erase_if calls this
        // predicate once for each parameter.
        if (m_ignoredHeaders++ == 0)
            m_firstIgnoredHeader = parameter.location();
        return true;
    });
}

// With no tags asked for, every operation is wanted. Otherwise one shared tag is enough, compared
// exactly, case included; an operation without tags is then left out.
bool ModelBuilder::wanted(const Node& operation) {
    if (m_tags.empty())
        return true;
    bool any = false;
    if (const Node* tags = operation.find("tags")) {
        for (const Node* tag : tags->items()) {
            for (std::size_t i = 0; i < m_tags.size(); ++i) {
                if (tag->text() == m_tags[i]) {
                    // The loops go on after a match, so that every requested tag the operation
                    // carries is marked. Stopping at the first would make build report the others
                    // as unused.
                    m_tagUsed[i] = true;
                    any = true;
                }
            }
        }
    }
    return any;
}

// Serves path items and operations alike. Parameters that m_parts cannot read are skipped, and the
// order of the list is kept.
std::vector<Parameter> ModelBuilder::readParameterList(const Node& object) {
    std::vector<Parameter> out;
    const Node* list = sequenceField(object, "parameters", m_diagnostics);
    if (!list)
        return out;
    for (const Node* node : list->items()) {
        auto parameter = m_parts.parameter(*node);
        if (!parameter)
            continue;
        // A parameter is identified by name and location together: "id" in the path and "id" in
        // the query are two parameters, and both stay.
        const bool duplicate = std::any_of(out.begin(), out.end(), [&](const Parameter& p) {
            return p.name == parameter->name && p.in == parameter->in;
        });
        if (duplicate) {
            m_diagnostics.warning(node->location(),
                                  "the " + std::string(parameterLocationName(parameter->in)) + " parameter " +
                                      quoteText(parameter->name) + " is listed twice; the first is used");
            continue;
        }
        out.push_back(std::move(*parameter));
    }
    return out;
}

// The operation's path, method and pathItem must be set before this call; the checks and the
// assumed parameters below use them.
void ModelBuilder::mergeParameters(Operation& operation, const Node& node,
                                   const std::vector<Parameter>& pathParameters) {
    std::vector<Parameter> own = readParameterList(node);
    // The path's parameters keep their places; the operation's own replace those of the same name
    // and location, and the rest follow.
    operation.parameters = pathParameters;
    // With path parameters [id, lang] and own parameters [lang, page], the result is [id, lang,
    // page], where lang is the operation's version. The path's list is copied first, because the
    // other operations of the path need it unchanged.
    for (Parameter& parameter : own) {
        const auto same =
            std::find_if(operation.parameters.begin(), operation.parameters.end(), [&](const Parameter& p) {
                return p.name == parameter.name && p.in == parameter.in;
            });
        if (same != operation.parameters.end())
            *same = std::move(parameter);
        else
            operation.parameters.push_back(std::move(parameter));
    }
    // Path parameters and template variables must match: one without the other cannot be called.
    const std::vector<std::string> variables = pathVariables(operation.path);
    // The iterator moves on only when nothing is erased; erase already returns the element after
    // the removed one.
    for (auto it = operation.parameters.begin(); it != operation.parameters.end();) {
        if (it->in == ParameterLocation::Path &&
            std::find(variables.begin(), variables.end(), it->name) == variables.end()) {
            m_diagnostics.warning(it->location(), "the path parameter " + quoteText(it->name) +
                                                      " is not in the path " + quoteText(operation.path) +
                                                      "; it is left out");
            it = operation.parameters.erase(it);
        } else {
            ++it;
        }
    }
    // Runs on the merged list, so a variable declared at either level counts. In "/a/{x}/b/{x}" an
    // undeclared x gets one assumed parameter: the second time round, the first one is found.
    for (const std::string& variable : variables) {
        const bool declared =
            std::any_of(operation.parameters.begin(), operation.parameters.end(), [&](const Parameter& p) {
                return p.in == ParameterLocation::Path && p.name == variable;
            });
        if (declared)
            continue;
        m_diagnostics.warning(node.location(),
                              "the path variable " + quoteText("{" + variable + "}") + " of " +
                                  describeOperation(operation.method, operation.path) +
                                  " has no parameter; a required string parameter is assumed");
        Parameter& assumed = operation.parameters.emplace_back();
        // There is no parameter node to refer to, so the path item stands in as the source.
        assumed.source = operation.pathItem;
        assumed.name = variable;
        assumed.in = ParameterLocation::Path;
        assumed.required = true;
        assumed.style = ParameterStyle::Simple;
        assumed.explode = false;
    }
}

// Builds the operation in a local and adds it to the model only at the end, so an early return
// leaves no half-read operation behind. Values are looked up from the inside out: summary and
// description fall back to the path item, security to the document, and servers to the path item
// and then the document.
void ModelBuilder::readOperation(HttpMethod method, const Member& path, const Node& item, const Node& node,
                                 const std::vector<Parameter>& pathParameters,
                                 const std::vector<Server>& pathServers) {
    Operation operation;
    operation.source = &node;
    operation.pathItem = &item;
    operation.method = method;
    operation.path = std::string(path.key);
    operation.operationId = stringField(node, "operationId", m_diagnostics);
    operation.nameParts = operationNameParts(operation.operationId, method, operation.path);
    operation.tags = stringListField(node, "tags", m_diagnostics);
    operation.summary = stringField(node, "summary", m_diagnostics);
    if (operation.summary.empty())
        operation.summary = stringField(item, "summary", m_diagnostics);
    operation.description = stringField(node, "description", m_diagnostics);
    if (operation.description.empty())
        operation.description = stringField(item, "description", m_diagnostics);
    operation.deprecated = boolField(node, "deprecated", false, m_diagnostics);
    const std::string name = describeOperation(method, operation.path);
    mergeParameters(operation, node, pathParameters);
    // A body that is declared but unreadable costs the whole operation, unlike a bad parameter or
    // response, which costs only itself. An operation without the member goes on with no body.
    if (const Node* body = node.find("requestBody")) {
        operation.requestBody = m_parts.requestBody(*body);
        if (!operation.requestBody) {
            m_diagnostics.warning(node.location(), "the operation " + name +
                                                       " is left out: its request body could not be read");
            return;
        }
    }
    if (const Node* responses = mappingField(node, "responses", m_diagnostics)) {
        for (const Member& member : responses->members()) {
            if (member.key.starts_with("x-"))
                continue;
            // The three accepted forms are a code, a range and "default"; any other key costs that
            // response only, and the warning points at the key itself, not at its value.
            const auto status = parseResponseStatus(member.key);
            if (!status) {
                m_diagnostics.warning(
                    keyLocation(*responses, member),
                    "the response key " + quoteText(member.key) +
                        " is no status code (200), range (2XX) or \"default\"; the response is "
                        "left out");
                continue;
            }
            if (auto response = m_parts.response(*member.value, *status))
                operation.responses.push_back(std::move(*response));
        }
    }
    if (const Node* callbacks = mappingField(node, "callbacks", m_diagnostics);
        callbacks && callbacks->size() > 0) {
        m_diagnostics.warning(callbacks->location(),
                              "callbacks are requests the API sends, not calls a client "
                              "makes: the callbacks of " +
                                  name + " are left out");
    }
    // Presence counts, not content: "security: []" replaces the document's requirements with none,
    // while a missing member inherits them. ownSecurity records which case applied, as the
    // resulting lists can look alike.
    if (const Node* security = node.find("security")) {
        operation.security = readSecurityRequirements(*security, m_model.components, m_diagnostics);
        operation.ownSecurity = true;
    } else {
        operation.security = m_model.security;
    }
    dropHeadersSetElsewhere(operation);
    // The nearest level with servers wins outright; lists are not merged. With servers on the
    // document and the path but none on the operation, the path's list is used and serverLevel is
    // Path. An empty list on the operation counts as none.
    operation.servers = readServers(node, m_diagnostics);
    operation.serverLevel = Operation::ServerLevel::Operation;
    if (operation.servers.empty()) {
        operation.servers = pathServers.empty() ? m_model.servers : pathServers;
        operation.serverLevel =
            pathServers.empty() ? Operation::ServerLevel::Document : Operation::ServerLevel::Path;
    }
    m_model.operations.push_back(std::move(operation));
}

} // namespace VessaOpenApiGen
