/*
 * Turns the text of a $ref into the node it names, and walks chains of such references to their
 * end. resolve and resolveReference take one step: split the text at '#', choose the document,
 * then walk the JSON pointer down from its root. follow repeats that step until it reaches a node
 * to stop at, a failure, or a node already in the chain, and keeps the outcome for the nodes it
 * passed. The two call each other, because a pointer may itself lead through a $ref. On failure
 * callers get a null node with the kind of failure.
 */
#include "resolve/References.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace VessaOpenApiGen {

namespace {

// The value of a hex digit in either case, or -1 for another character; percentDecoded uses the -1
// to spot malformed escapes.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "http://x", "urn:y": a scheme of two letters or more (so that "C:\..." stays a path).
bool hasScheme(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    // A colon at position 0 or 1 ends no scheme: "C:" has it at 1, "urn:" at 3.
    if (colon == std::string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = uri[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return true;
}

// Undoes the ~ escapes of one pointer token in a single pass, so that the result of one escape is
// not taken for the start of another: "~01" gives "~1", not "/". A ~ before another character, or
// at the end, stays.
std::string unescapedToken(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
            out += token[i + 1] == '0' ? '~' : '/';
            ++i;
        } else {
            out += token[i];
        }
    }
    return out;
}

// Reads a sequence index, or nothing for text that is empty, signed or has a leading zero ("0"
// passes, "01" does not). The limit of nine digits keeps the value at 999999999 or less, which
// fits even a 32-bit size_t.
std::optional<std::size_t> arrayIndex(std::string_view token) {
    if (token.empty() || token.size() > 9 || (token.size() > 1 && token[0] == '0'))
        return std::nullopt;
    std::size_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

std::string describe(const Node& node) {
    return node.file().displayName() + "#" + node.pointer();
}

} // namespace

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%7" at the end is copied as it is. "%7B"
        // gives 7 * 16 + 11 = 123, which is '{'.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool References::isReference(const Node& node) {
    if (!node.isMapping())
        return false;
    const Node* ref = node.find("$ref");
    // A "$ref" that holds a mapping is no reference: under "properties" it is simply a property of
    // that name.
    return ref && ref->isScalar();
}

References::Target References::dangling(const Node& ref, std::string_view text, const std::string& why,
                                        Severity severity) {
    const std::string message = "dangling reference " + quoteText(text) + ": " + why;
    if (severity == Severity::Error)
        m_diagnostics.error(ref.location(), message);
    else
        m_diagnostics.warning(ref.location(), message);
    return {nullptr, Failure::Dangling};
}

References::Target References::resolve(const Node& object) {
    const Node& ref = *object.find("$ref");
    return resolveReference(ref.text(), ref);
}

References::Target References::resolveReference(std::string_view text, const Node& ref, Severity severity) {
    const std::size_t hash = text.find('#');
    const std::string_view uri = text.substr(0, hash);
    const std::string_view fragment =
        hash == std::string_view::npos ? std::string_view() : text.substr(hash + 1);

    if (hasScheme(uri)) {
        // Kept without the fragment, so two pointers into one remote document give one warning.
        if (m_remoteReported.insert(std::string(uri)).second) {
            m_diagnostics.warning(ref.location(),
                                  "remote reference " + quoteText(text) +
                                      " is not fetched: what it names is left out (bundle the "
                                      "document into one file to keep it)");
        }
        return {nullptr, Failure::Remote};
    }
    const Document* document = nullptr;
    if (uri.empty()) {
        document = m_documents.documentOf(ref.file());
    } else {
        const std::string file = percentDecoded(uri);
        std::string whyNot;
        // Relative to the file that holds the $ref, which need not be the root document.
        document = m_documents.load(ref.file().path().parent_path() / file, whyNot);
        if (!document)
            return dangling(ref, text, "cannot read " + quoteText(file) + ": " + whyNot, severity);
    }

    // Percent-escapes are decoded before the pointer is split, ~ escapes afterwards in each token.
    // A slash inside a key must therefore be written ~1, as "%2F" turns into a separator.
    const std::string pointer = percentDecoded(fragment);
    const Node* current = document->root();
    if (pointer.empty())
        return {current};
    if (pointer[0] != '/')
        return dangling(ref, text, "only JSON pointers are followed, not the anchor " + quoteText(pointer),
                        severity);
    std::size_t start = 1;
    while (true) {
        const std::size_t slash = pointer.find('/', start);
        // On the last token slash is npos, and substr cuts the oversized length at the end of the
        // pointer.
        const std::string token = unescapedToken(std::string_view(pointer).substr(start, slash - start));
        const Node* next = nullptr;
        if (current->isMapping()) {
            next = current->find(token);
            // A pointer through a $ref (as some bundlers write them) goes on in its target.
            if (!next && isReference(*current)) {
                const Target target = follow(*current);
                if (!target.node)
                    return target;
                if (target.node != current) {
                    // start is left alone, so the same token is looked up again, this time in the
                    // target.
                    current = target.node;
                    continue;
                }
            }
        } else if (current->isSequence()) {
            if (const auto index = arrayIndex(token); index && *index < current->size())
                next = current->items()[*index];
        }
        if (!next) {
            return dangling(ref, text,
                            "there is no " + quoteText(token) + " in " +
                                quoteText(document->file().displayName() + "#" + current->pointer()),
                            severity);
        }
        current = next;
        if (slash == std::string::npos)
            return {current};
        start = slash + 1;
    }
}

void References::reportCycle(const std::vector<const Node*>& chain, std::size_t start) {
    // Reported once for the cycle, at its first member, whichever use led here.
    const auto begin = chain.begin() + static_cast<std::ptrdiff_t>(start);
    const auto first = std::min_element(
        begin, chain.end(), [](const Node* a, const Node* b) { return describe(*a) < describe(*b); });
    // A cycle can be walked again under another stopAt, whose results are kept apart. Its first
    // member identifies it, wherever the chain entered.
    if (!m_cyclesReported.insert(*first).second)
        return;
    // The cycle from its first member round to it again, the middle left out of a long one.
    std::vector<const Node*> cycle(first, chain.end());
    // With the chain x, c, a, b, where b leads back to c, start is 1 and a comes first: the cycle
    // becomes a, b, c and the path reads a -> b -> c -> a.
    cycle.insert(cycle.end(), begin, first);
    constexpr std::size_t shown = 8;
    std::string path;
    for (std::size_t i = 0; i < cycle.size() && i < shown; ++i)
        path += describe(*cycle[i]) + " -> ";
    if (cycle.size() > shown)
        path += "... (" + std::to_string(cycle.size()) + " references) -> ";
    path += describe(**first);
    m_diagnostics.error((*first)->find("$ref")->location(),
                        "the reference names itself through a cycle of references and nothing else: " + path);
}

References::Target References::follow(const Node& object, bool (*stopAt)(const Node&)) {
    auto stops = [&](const Node& node) { return !isReference(node) || (stopAt && stopAt(node)); };
    if (stops(object))
        return {&object};
    // Every chain is walked once: what each of its references leads to is kept.
    if (const auto known = m_followed.find({&object, stopAt}); known != m_followed.end())
        return known->second;
    std::vector<const Node*> chain{&object};
    std::unordered_map<const Node*, std::size_t> position{{&object, 0}};
    Target result;
    while (true) {
        const Target target = resolve(*chain.back());
        if (!target.node) {
            result = target;
            break;
        }
        if (const auto seen = position.find(target.node); seen != position.end()) {
            reportCycle(chain, seen->second);
            result = {nullptr, Failure::Dangling};
            break;
        }
        if (stops(*target.node)) {
            result = target;
            break;
        }
        // The rest of this chain was walked before, so its result holds here too, a failure
        // included.
        if (const auto known = m_followed.find({target.node, stopAt}); known != m_followed.end()) {
            result = known->second;
            break;
        }
        position.emplace(target.node, chain.size());
        chain.push_back(target.node);
    }
    // stopAt is part of the key because one node can end the walk for a 3.1 schema and yet be
    // followed further when there is no stopAt.
    for (const Node* node : chain)
        m_followed.emplace(std::make_pair(node, stopAt), result);
    return result;
}

} // namespace VessaOpenApiGen
