/*
 * Holds a query as an ordered list of name and value pairs that may repeat, and turns it back into
 * query text. Items are stored as given and encoded only on output, so lookups and removals
 * compare the name with the stored text exactly: "a b" does not find an item stored as "a%20b".
 * Output is encoded in TolerantMode first and then put into the requested format.
 */
#include <VessaCore/VUrl.h>

#include "VUrl_p.h"

using Vessa::detail::encodeUrlPart;
using Vessa::detail::formatUrlPart;
using Vessa::detail::UrlPart;

namespace {

std::string encodedItemPart(const VString& text, UrlPart part) {
    std::string out;
    // Escapes already in the text are kept, while a raw delimiter is escaped: "a&b" becomes
    // "a%26b".
    encodeUrlPart(text.toUtf8().view(), part, VUrl::TolerantMode, out);
    return out;
}

VString formatItemPart(const VString& text, UrlPart part, VUrl::ComponentFormat format) {
    return formatUrlPart(encodedItemPart(text, part), format);
}

} // namespace

VUrlQuery::VUrlQuery(const VString& queryText) {
    for (const VString& item : queryText.split(u'&', Vessa::SkipEmptyParts)) {
        // Only the first '=' splits, so "a=b=c" is the name "a" with the value "b=c". An item
        // without one gets an empty value and is written back as "a=".
        const std::ptrdiff_t equals = item.indexOf(u'=');
        if (equals < 0)
            m_items.emplace_back(item, VString());
        else
            m_items.emplace_back(item.left(equals), item.mid(equals + 1));
    }
}

// The encoded form is needed here: decoding first would turn "%26" into '&' and split one item in
// two.
VUrlQuery::VUrlQuery(const VUrl& url) : VUrlQuery(url.query(VUrl::FullyEncoded)) {}

void VUrlQuery::addQueryItem(const VString& name, const VString& value) {
    m_items.emplace_back(name, value);
}

VList<VUrlQuery::Item> VUrlQuery::queryItems(VUrl::ComponentFormat format) const {
    VList<Item> out;
    out.reserve(m_items.size());
    for (const Item& item : m_items)
        out.emplace_back(formatItemPart(item.first, UrlPart::QueryItemName, format),
                         formatItemPart(item.second, UrlPart::QueryItemValue, format));
    return out;
}

bool VUrlQuery::hasQueryItem(const VString& name) const {
    for (const Item& item : m_items)
        if (item.first == name)
            return true;
    return false;
}

VString VUrlQuery::queryItemValue(const VString& name, VUrl::ComponentFormat format) const {
    for (const Item& item : m_items)
        if (item.first == name)
            return formatItemPart(item.second, UrlPart::QueryItemValue, format);
    return VString();
}

VStringList VUrlQuery::allQueryItemValues(const VString& name, VUrl::ComponentFormat format) const {
    VStringList out;
    for (const Item& item : m_items)
        if (item.first == name)
            out.push_back(formatItemPart(item.second, UrlPart::QueryItemValue, format));
    return out;
}

void VUrlQuery::removeQueryItem(const VString& name) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->first == name) {
            // Only the first match goes. Returning at once matters, since erase() invalidates the
            // iterator.
            m_items.erase(it);
            return;
        }
    }
}

void VUrlQuery::removeAllQueryItems(const VString& name) {
    std::erase_if(m_items, [&](const Item& item) { return item.first == name; });
}

VString VUrlQuery::toString(VUrl::ComponentFormat format) const {
    std::string encoded;
    for (const Item& item : m_items) {
        // Each item writes at least its '=', so the text is non-empty from the second item on,
        // even if names and values are empty.
        if (!encoded.empty())
            encoded.push_back('&');
        const VByteArray name = item.first.toUtf8();
        const VByteArray value = item.second.toUtf8();
        encodeUrlPart(name.view(), UrlPart::QueryItemName, VUrl::TolerantMode, encoded);
        encoded.push_back('=');
        encodeUrlPart(value.view(), UrlPart::QueryItemValue, VUrl::TolerantMode, encoded);
    }
    // FullyDecoded also decodes "%26" and "%3D", after which item boundaries can no longer be told
    // apart.
    return formatUrlPart(encoded, format);
}
