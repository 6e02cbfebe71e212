// Names: every C++ name of a generated client is made here, once. Raw names from the document
// (schema names, property and parameter wire names, operationIds, tags, enum values) become
// identifiers: split into words, joined in PascalCase (types, enumerators) or camelCase (members,
// methods, parameters), with characters outside identifiers dropped or spelled out, keywords and
// macros avoided, and a leading digit prefixed. A NameScope then makes the names of one scope
// unique: a name already taken (reserved by the runtime, or claimed before) gets "2", "3", ...
// Wire names are never changed: they stay in the plan beside their C++ names.
// Thread-safety: pure functions; a NameScope is used by one thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace VessaOpenApiGen {

enum class NameStyle {
    Type,   // PascalCase: classes, enumerators, result types
    Member, // camelCase: members, methods, parameters, signals
};

// The identifier for a raw name. Never empty; never a keyword or a predefined macro; never starts
// with a digit ("N" for types, "_" for members go in front), so a type and a member never come
// out alike.
std::string cppName(std::string_view raw, NameStyle style);
// Whether a name is a C++ keyword or a macro the standard headers define.
bool isReservedWord(std::string_view name);
// The identifier for a name made of several raw parts ({"listPets", "200", "Response"}).
std::string cppName(const std::vector<std::string>& parts, NameStyle style);

class NameScope {
public:
    enum class Case { Sensitive, Insensitive };
    // Insensitive scopes hold names that become file names, which must differ on file systems that
    // ignore letter case.
    explicit NameScope(Case letterCase = Case::Sensitive) : m_insensitive(letterCase == Case::Insensitive) {}

    void reserve(std::string_view name);
    bool isTaken(std::string_view name) const;
    // The candidate when it is free, else the first free one of candidate2, candidate3, ...; taken
    // from then on.
    std::string claim(const std::string& candidate);

private:
    std::string key(std::string_view name) const;

    bool m_insensitive;
    std::unordered_set<std::string> m_taken;
};

// Reserves what generated code at namespace scope must not redefine: the runtime's and the
// platform's classes (a model called VString would hide the platform's inside the namespace),
// the namespaces std, Vessa and VessaOpenApiCommon, and the device names Windows refuses as file
// names (CON, NUL, COM1, ...).
void reserveNamespaceScopeNames(NameScope& scope);
// Reserves the members a model class inherits from VOAIModel and those generated code writes.
void reserveModelMemberNames(NameScope& scope);
// Reserves the members an API class inherits from VOAIBaseApi and VObject, and the base class's
// own (defaultServers, Security).
void reserveApiMemberNames(NameScope& scope);
// Reserves the names that a generated operation body uses unqualified: a parameter called
// `callback` or `op` would hide them.
void reserveOperationParameterNames(NameScope& scope);

} // namespace VessaOpenApiGen
