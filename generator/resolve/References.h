// References: what a "$ref" names. Local JSON pointers ("#/components/schemas/Pet", with ~0, ~1
// and percent-escapes), other files relative to the referencing file ("common.yaml#/Pet",
// "pet.json"), each read once. Remote references (a URL with a scheme) are never fetched: they are
// reported and resolve to nothing.
// Thread-safety: used by the thread that resolves.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/Node.h"
#include "resolve/DocumentSet.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VessaOpenApiGen {

class References {
public:
    References(DocumentSet& documents, Diagnostics& diagnostics)
        : m_documents(documents), m_diagnostics(diagnostics) {}

    enum class Failure { None, Dangling, Remote };
    struct Target {
        const Node* node = nullptr; // null on failure
        Failure failure = Failure::None;
    };

    // The node that the "$ref" member of `object` names (object must have one). A dangling or
    // unreadable reference is reported as an error, a remote one as a warning (once per URL).
    Target resolve(const Node& object);
    // The node a reference text names, relative to the file of `at` (where failures are reported,
    // as `severity`).
    Target resolveReference(std::string_view reference, const Node& at, Severity severity = Severity::Error);

    // Follows `object` while it is a $ref (a chain of references), to the first node that is not
    // one, or that `stopAt` accepts (a 3.1 schema whose $ref has siblings is a schema of its own).
    // A chain that comes back to itself is an error, reported once per cycle. Returns the object
    // itself when it is no reference.
    Target follow(const Node& object, bool (*stopAt)(const Node&) = nullptr);

    // True when node is a mapping with a "$ref" string member.
    static bool isReference(const Node& node);

private:
    Target dangling(const Node& ref, std::string_view text, const std::string& why, Severity severity);
    // chain[start..] is a cycle of references.
    void reportCycle(const std::vector<const Node*>& chain, std::size_t start);

    using FollowKey = std::pair<const Node*, bool (*)(const Node&)>;
    struct FollowKeyHash {
        std::size_t operator()(const FollowKey& key) const {
            return std::hash<const Node*>()(key.first) ^
                   (std::hash<bool (*)(const Node&)>()(key.second) << 1);
        }
    };

    DocumentSet& m_documents;
    Diagnostics& m_diagnostics;
    std::set<std::string, std::less<>> m_remoteReported;
    std::set<const Node*> m_cyclesReported;
    std::unordered_map<FollowKey, Target, FollowKeyHash> m_followed;
};

// Percent-decoding of a URI component ("%7B" → "{"); malformed escapes are kept as written.
std::string percentDecoded(std::string_view text);

} // namespace VessaOpenApiGen
