/*
 * Builds the whole client plan in passes whose order matters. The namespace, servers and security
 * schemes come first, then one shared TypeMapper collects models while components are mapped and
 * operations are planned. Once the mapper is finished its models move into the plan and are boxed,
 * class names are claimed from a single scope, and the operations get their member names last,
 * since those depend on the class names. Schemes, components, operations and API classes are
 * sorted before use, so the order of keys in the document does not move the result.
 */
#include "plan/Planner.h"

#include "plan/ApiGroups.h"
#include "plan/Cycles.h"
#include "plan/Names.h"
#include "plan/OperationPlanner.h"
#include "plan/Summary.h"
#include "plan/TypeMapper.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace VessaOpenApiGen {

namespace {

bool isIdentifier(std::string_view text) {
    // The cast keeps std::isdigit defined for bytes above 0x7F, which may be negative as plain
    // char.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The namespace asked for, each of its components made an identifier (reported when it was not).
std::string namespaceFrom(const std::string& asked, const std::string& fallback, Diagnostics& diagnostics) {
    if (asked.empty())
        return fallback;
    std::string out;
    std::size_t start = 0;
    bool changed = false;
    // The <= lets a trailing "::" yield one last, empty component, which is no identifier and so
    // gets renamed and reported. For "a::b", the component "a" ends at 1, start moves to 3, "b"
    // ends at 4, and start becomes 6, which ends the loop.
    while (start <= asked.size()) {
        const std::size_t end = std::min(asked.find("::", start), asked.size());
        const std::string component = asked.substr(start, end - start);
        const std::string name = isIdentifier(component) && !isReservedWord(component)
                                     ? component
                                     : cppName(component, NameStyle::Type);
        changed = changed || name != component;
        out += (out.empty() ? "" : "::") + name;
        start = end + 2;
    }
    if (changed)
        diagnostics.warning({}, "the namespace " + quoteText(asked) + " is no C++ namespace name; " +
                                    quoteText(out) + " is used");
    return out;
}

// The document's title as the stem of the base class and namespace: "Pet Store" gives "PetStore";
// a trailing "API" is left to the suffixes.
std::string titleStem(const std::string& title) {
    std::string stem = cppName(title, NameStyle::Type);
    // The size test keeps a stem that is just "Api" from becoming empty.
    if (stem.size() > 3 && stem.ends_with("Api"))
        stem.resize(stem.size() - 3);
    // The title itself is tested, not the stem: without one ASCII letter or digit, whatever
    // cppName returned is replaced.
    if (title.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") ==
        std::string::npos)
        stem = "Client";
    return stem;
}

// Fills `index` along with the result. A scheme that is left out gets neither a plan nor an index
// entry, so a lookup by its pointer finds nothing.
std::vector<SecuritySchemePlan> planSchemes(const ApiModel& model,
                                            std::unordered_map<const SecurityScheme*, std::size_t>& index,
                                            Diagnostics& diagnostics) {
    // A copy of the pointers is sorted, which leaves the model as it was.
    std::vector<const SecurityScheme*> schemes = model.components.securitySchemes;
    std::sort(schemes.begin(), schemes.end(),
              [](const SecurityScheme* a, const SecurityScheme* b) { return a->name < b->name; });
    NameScope scope;
    // These names become struct members, where one called std would hide the namespace inside the
    // struct.
    scope.reserve("std");
    std::vector<SecuritySchemePlan> out;
    for (const SecurityScheme* scheme : schemes) {
        SecuritySchemePlan plan;
        plan.wireName = scheme->name;
        switch (scheme->type) {
        case SecuritySchemeType::ApiKey:
            plan.kind = SecuritySchemePlan::Kind::ApiKey;
            plan.location = scheme->in == ApiKeyLocation::Header  ? ParameterLocation::Header
                            : scheme->in == ApiKeyLocation::Query ? ParameterLocation::Query
                                                                  : ParameterLocation::Cookie;
            plan.parameterName = scheme->parameterName;
            break;
        case SecuritySchemeType::Http:
            if (scheme->scheme == "basic") {
                plan.kind = SecuritySchemePlan::Kind::Basic;
            } else if (scheme->scheme == "bearer") {
                plan.kind = SecuritySchemePlan::Kind::Bearer;
            } else {
                diagnostics.warning(scheme->location(),
                                    "the HTTP authentication scheme " + quoteText(scheme->scheme) +
                                        " is not supported; operations that need it are called without it");
                continue;
            }
            break;
        case SecuritySchemeType::OAuth2:
        case SecuritySchemeType::OpenIdConnect:
            // Both kinds end in an access token sent as a bearer token, so they share one plan
            // kind.
            plan.kind = SecuritySchemePlan::Kind::Bearer;
            break;
        case SecuritySchemeType::MutualTls:
            diagnostics.warning(scheme->location(),
                                "mutual TLS is set up with setSslConfiguration, not per operation; the "
                                "scheme " +
                                    quoteText(scheme->name) + " is left out");
            continue;
        }
        plan.name = scope.claim(cppName(scheme->name, NameStyle::Member));
        // The size before push_back is the position this plan is about to take: the first kept
        // scheme gets 0, whatever was skipped before it.
        index.emplace(scheme, out.size());
        out.push_back(std::move(plan));
    }
    return out;
}

// The tag whose API class an operation goes to: its first one (among those asked for, if any).
std::string tagOf(const Operation& operation, const std::vector<std::string>& asked) {
    // With tags "pets" and "store" and only "store" asked for, the result is "store". No match
    // gives "", which puts the operation among the untagged ones.
    for (const std::string& tag : operation.tags) {
        if (asked.empty() || std::find(asked.begin(), asked.end(), tag) != asked.end())
            return tag;
    }
    return {};
}

} // namespace

Plan planClient(const ApiModel& model, const PlanOptions& options, Diagnostics& diagnostics) {
    Plan plan;
    plan.title = model.info.title;
    plan.version = model.info.version;
    // The stem also names the base class below, so asking for another namespace leaves that class
    // name unchanged.
    const std::string stem = titleStem(model.info.title);
    plan.namespaceName = namespaceFrom(options.namespaceName, stem, diagnostics);
    plan.libraryName = plan.namespaceName;
    // CMake keeps "::" for alias and imported targets, so the colons go: "acme::pets" gives
    // "acmepetsClient".
    plan.libraryName.erase(std::remove(plan.libraryName.begin(), plan.libraryName.end(), ':'),
                           plan.libraryName.end());
    plan.libraryName += "Client";
    plan.comment = firstLine(model.info.title);
    if (plan.comment.size() > 80)
        plan.comment.resize(80);
    plan.servers = planServers(model.servers);

    // The planner holds a reference to this map, so it must be filled before planning and outlive
    // the planner.
    std::unordered_map<const SecurityScheme*, std::size_t> schemeIndex;
    plan.securitySchemes = planSchemes(model, schemeIndex, diagnostics);

    TypeMapper types(model, diagnostics);
    // Without a tag filter every component is part of the client, used by an operation or not.
    if (options.tags.empty()) {
        std::vector<const NamedSchema*> components;
        for (const NamedSchema& component : model.components.schemas)
            components.push_back(&component);
        std::sort(components.begin(), components.end(),
                  [](const NamedSchema* a, const NamedSchema* b) { return a->name < b->name; });
        for (const NamedSchema* component : components)
            types.map(component->schema);
    }

    std::vector<const Operation*> operations;
    for (const Operation& operation : model.operations)
        operations.push_back(&operation);
    // Planning in this order also leaves each tag's operations sorted by path, then method,
    // because they are appended as they come.
    std::sort(operations.begin(), operations.end(), [](const Operation* a, const Operation* b) {
        return std::make_pair(a->path, a->method) < std::make_pair(b->path, b->method);
    });
    OperationPlanner planner(types, schemeIndex, diagnostics);
    // An ordered map makes the claiming of class names below repeatable. The empty tag sorts
    // first, so classes of untagged operations claim their names before the tagged ones.
    std::map<std::string, std::vector<OperationPlan>> byTag;
    for (const Operation* operation : operations) {
        // An operation left out by the planner has already been reported there and simply joins no
        // group.
        if (auto planned = planner.plan(*operation))
            byTag[tagOf(*operation, options.tags)].push_back(std::move(*planned));
    }
    // Every type must be mapped by now: the models leave the mapper in the next statement.
    types.finish();
    plan.models = std::move(types.models());
    // Boxing changes the declared types of members, which nameOperation copies into body fields,
    // so it has to come before the naming.
    boxCycles(plan.models);

    // Class names, in one scope (they are file names too): the base, the models (components
    // first), the API classes.
    NameScope classes(NameScope::Case::Insensitive);
    // Reserved before the first claim, otherwise a class could already hold one of these names.
    reserveNamespaceScopeNames(classes);
    plan.baseClassName = classes.claim(stem + "ApiBase");
    std::vector<ModelPlan*> models;
    for (ModelPlan& m : plan.models)
        models.push_back(&m);
    // false sorts before true, so schemas with a component name claim first and get the plain name
    // when an inline schema wants the same one.
    std::sort(models.begin(), models.end(), [](const ModelPlan* a, const ModelPlan* b) {
        return std::make_pair(a->schema->componentName.empty(), a->schema->name) <
               std::make_pair(b->schema->componentName.empty(), b->schema->name);
    });
    for (ModelPlan* m : models)
        m->className = classes.claim(cppName(m->schema->nameParts, NameStyle::Type));

    std::vector<ApiClassPlan> apis;
    for (auto& [tag, planned] : byTag) {
        if (!tag.empty()) {
            ApiClassPlan& api = apis.emplace_back();
            api.tag = tag;
            api.className = classes.claim(cppName(tag, NameStyle::Type) + "Api");
            for (const Tag& t : model.tags) {
                if (t.name == tag)
                    api.comment = summaryLine(t.description);
            }
            api.operations = std::move(planned);
            continue;
        }
        // Untagged operations may be spread over several classes, one per group; a group without a
        // segment becomes "DefaultApi".
        for (ResourceGroup& group : groupUntagged(std::move(planned))) {
            ApiClassPlan& api = apis.emplace_back();
            api.resource = group.resource;
            api.className = classes.claim(
                (group.segment.empty() ? std::string("Default") : cppName(group.segment, NameStyle::Type)) +
                "Api");
            api.operations = std::move(group.operations);
        }
    }
    for (ApiClassPlan& api : apis) {
        // Each API class has its own scope, so two classes may both have a method of the same
        // name. Everything reserved here has to be in place before the first operation is named.
        NameScope members;
        reserveApiMemberNames(members);
        // C++ does not let a method share the name of its class.
        members.reserve(api.className);
        members.reserve(plan.baseClassName);
        // The class's nested aliases would hide the models its declarations name.
        for (const ModelPlan& m : plan.models)
            members.reserve(m.className);
        for (OperationPlan& operation : api.operations)
            nameOperation(operation, members, plan.models);
        plan.apis.push_back(std::move(api));
    }
    // Until here the classes stand in the order their names were claimed, which follows the tags.
    std::sort(plan.apis.begin(), plan.apis.end(),
              [](const ApiClassPlan& a, const ApiClassPlan& b) { return a.className < b.className; });
    return plan;
}

} // namespace VessaOpenApiGen
