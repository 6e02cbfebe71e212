/*
 * Reads a "servers" list into model objects and cross-checks each URL template against the
 * variables defined beside it. For each server the variables are read first, then the URL is
 * scanned for names in braces. Apart from an entry without a URL, which is skipped, problems lead
 * to warnings and the server is kept.
 */
#include "resolve/ServerReader.h"

#include "resolve/Fields.h"

#include <algorithm>
#include <string>

namespace VessaOpenApiGen {

namespace {

ServerVariable readVariable(const Member& member, Diagnostics& diagnostics) {
    ServerVariable variable;
    variable.source = member.value;
    variable.name = std::string(member.key);
    // The variable is returned with its name even when its value is unusable, so the URL scan
    // still finds it and does not also call it undefined.
    if (!member.value->isMapping()) {
        reportIgnored(*member.value, member.key, "a server variable (a mapping)", diagnostics);
        return variable;
    }
    const Node& node = *member.value;
    variable.description = stringField(node, "description", diagnostics);
    variable.enumValues = stringListField(node, "enum", diagnostics);
    if (!node.find("default")) {
        diagnostics.warning(node.location(), "the server variable " + quoteText(variable.name) +
                                                 " has no default; the empty string is used");
    }
    variable.defaultValue = stringField(node, "default", diagnostics);
    // An empty enumeration puts no limit on the default. A default outside a non-empty one is
    // reported but kept as written.
    if (!variable.enumValues.empty() && std::find(variable.enumValues.begin(), variable.enumValues.end(),
                                                  variable.defaultValue) == variable.enumValues.end()) {
        diagnostics.warning(node.location(), "the default " + quoteText(variable.defaultValue) +
                                                 " of the server variable " + quoteText(variable.name) +
                                                 " is not one of its values");
    }
    return variable;
}

} // namespace

std::vector<Server> readServers(const Node& object, Diagnostics& diagnostics) {
    std::vector<Server> servers;
    const Node* list = sequenceField(object, "servers", diagnostics);
    if (!list)
        return servers;
    for (const Node* item : list->items()) {
        // The mapping test comes first so that find runs on mappings only. Past this check "url"
        // is known to exist, which the warning in the URL scan relies on when it dereferences
        // find("url").
        if (!item->isMapping() || !item->find("url")) {
            diagnostics.warning(item->location(), "a server needs a \"url\"; this one is left out");
            continue;
        }
        Server& server = servers.emplace_back();
        server.source = item;
        server.url = stringField(*item, "url", diagnostics);
        server.description = stringField(*item, "description", diagnostics);
        // This has to come before the URL scan, which looks names up in server.variables.
        if (const Node* variables = mappingField(*item, "variables", diagnostics)) {
            for (const Member& member : variables->members())
                server.variables.push_back(readVariable(member, diagnostics));
        }
        for (std::size_t open = server.url.find('{'); open != std::string::npos;
             open = server.url.find('{', open + 1)) {
            const std::size_t close = server.url.find('}', open);
            // With no "}" after this brace there is none after a later one either, so the scan can
            // stop.
            if (close == std::string::npos)
                break;
            const std::string name = server.url.substr(open + 1, close - open - 1);
            if (std::none_of(server.variables.begin(), server.variables.end(),
                             [&](const ServerVariable& v) { return v.name == name; })) {
                diagnostics.warning(item->find("url")->location(), "the server URL uses the variable " +
                                                                       quoteText(name) +
                                                                       ", which it does not define");
            }
        }
    }
    return servers;
}

} // namespace VessaOpenApiGen
