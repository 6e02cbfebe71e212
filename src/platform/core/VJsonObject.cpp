/*
 * Implements a JSON object as a handle on one reference-counted record of members, kept in
 * compareKeys order so that lowerBound can locate a key; a null record pointer stands for an empty
 * object. Lookups by VString convert the key to UTF-8 and end in the string_view form of find(). A
 * change to an existing member finds it first, keeps its index, calls detach() for an unshared
 * record and applies the index there. A new member gets its place from lowerBound after detach(),
 * while the initializer-list constructor appends first and lets sortMembers() establish the order.
 */
#include <VessaCore/VJsonObject.h>

#include <VessaCore/VLog.h>

#include "platform/core/VJson_p.h"

#include <algorithm>

using Vessa::detail::compareKeys;
using Vessa::detail::lowerBound;
using Vessa::detail::Utf8Key;
using Vessa::detail::VJsonObjectData;
using Member = VJsonObject::Member;

// Sorts by key and then keeps one member per key. Given b:1, a:2, b:3, the stable sort yields a:2,
// b:1, b:3, and the compaction at the end leaves a:2, b:3.
void VJsonBuilder::sortMembers(VJsonObjectData& members) {
    const std::size_t n = members.size();
    bool ordered = true;
    // The test is strict, so two equal neighbours count as unordered and still reach the duplicate
    // removal.
    for (std::size_t i = 1; i < n && ordered; ++i)
        ordered = compareKeys(members[i - 1].keyView(), members[i].keyView()) < 0;
    if (ordered)
        return;
    const auto less = [](const Member& a, const Member& b) {
        return compareKeys(a.keyView(), b.keyView()) < 0;
    };
    if (n <= 16) {
        // Insertion sort: stable, no buffer, and quick for the small objects of API data.
        const auto first = members.begin();
        for (std::size_t i = 1; i < n; ++i) {
            const auto at = first + static_cast<std::ptrdiff_t>(i);
            // upper_bound lands behind any equal key, so a later duplicate stays after the earlier
            // one, as the last-wins rule needs.
            if (less(*at, *(at - 1)))
                std::rotate(std::upper_bound(first, at, *at, less), at, at + 1);
        }
    } else {
        // Moving out and back leaves every slot of the record constructed, so its count stays true
        // meanwhile.
        std::vector<Member> sorted(std::make_move_iterator(members.begin()),
                                   std::make_move_iterator(members.end()));
        std::stable_sort(sorted.begin(), sorted.end(), less);
        std::move(sorted.begin(), sorted.end(), members.begin());
    }
    // Of equal keys (now adjacent, in text order) the last one wins.
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The next member is still intact here, because moves only go to lower slots.
        if (i + 1 < n && members[i].keyView() == members[i + 1].keyView())
            continue;
        // Until a duplicate has been dropped, out equals i and the member would be moved onto
        // itself.
        if (out != i)
            members[out] = std::move(members[i]);
        ++out;
    }
    // The leftover slots must be destroyed before count shrinks, since the record no longer covers
    // them afterwards.
    for (std::size_t i = out; i < n; ++i)
        members[i].~Member();
    members.count = out;
}

VJsonObject::VJsonObject(std::initializer_list<std::pair<VString, VJsonValue>> members) {
    if (members.size() == 0)
        return;
    VJsonObjectData* r = Vessa::detail::ownRecord<VJsonObjectData>(d, members.size());
    for (const auto& [key, value] : members) {
        // Dropped before duplicates are settled: a:1 followed by a:undefined leaves a:1, whereas
        // insert() with an undefined value removes the key.
        if (value.isUndefined())
            continue;
        Member* m = new (r->end()) Member;
        // Counted as soon as it is constructed, so the record already covers the member while its
        // key and value are filled in.
        ++r->count;
        VJsonBuilder::memberKey(*m) = VJsonValue(key);
        VJsonBuilder::memberValue(*m) = value;
    }
    VJsonBuilder::sortMembers(*r);
}

VJsonObjectData* VJsonObject::data() const {
    return static_cast<VJsonObjectData*>(d);
}

void VJsonObject::release() {
    Vessa::detail::releaseRecord(data());
    d = nullptr;
}

// Gives a record that may be changed, with space for room further members. The record may move, so
// carry indexes across this call, not iterators or references.
VJsonObjectData& VJsonObject::detach(std::ptrdiff_t room) {
    return *Vessa::detail::ownRecord<VJsonObjectData>(d, static_cast<std::size_t>(room));
}

std::ptrdiff_t VJsonObject::size() const {
    return d ? static_cast<std::ptrdiff_t>(data()->size()) : 0;
}

// The names come in the record's sorted order, not in the order of insertion.
VStringList VJsonObject::keys() const {
    VStringList keys;
    if (!d)
        return keys;
    keys.reserve(data()->size());
    for (const Member& m : *data())
        keys.push_back(m.key());
    return keys;
}

VJsonObject::const_iterator VJsonObject::find(std::string_view utf8Key) const {
    if (!d)
        return end();
    const VJsonObjectData& members = *data();
    const std::size_t i = lowerBound(members, utf8Key);
    // lowerBound also returns a position for an absent key, so the key found there has to be
    // compared.
    if (i < members.size() && members[i].keyView() == utf8Key)
        return const_iterator(members.begin() + i);
    return end();
}

VJsonObject::const_iterator VJsonObject::find(const VString& key) const {
    // The temporary key lives until the inner call returns, and the iterator refers to the record,
    // not to that key.
    return find(Utf8Key(key.view()).view());
}

bool VJsonObject::contains(const VString& key) const {
    return find(key) != end();
}

bool VJsonObject::contains(std::string_view utf8Key) const {
    return find(utf8Key) != end();
}

VJsonValue VJsonObject::value(const VString& key) const {
    return value(Utf8Key(key.view()).view());
}

VJsonValue VJsonObject::value(std::string_view utf8Key) const {
    const const_iterator it = find(utf8Key);
    return it == end() ? VJsonValue(VJsonValue::Undefined) : it.value();
}

VJsonValue& VJsonObject::operator[](const VString& key) {
    return (*this)[Utf8Key(key.view()).view()];
}

VJsonValue& VJsonObject::operator[](std::string_view utf8Key) {
    const const_iterator it = find(utf8Key);
    if (it != end()) {
        // An index survives detach(); the iterator would still refer to the old record.
        const auto i = static_cast<std::size_t>(it - begin());
        return VJsonBuilder::memberValue(detach()[i]);
    }
    // The key is made before the record may move: it may point into this object.
    Member m;
    VJsonBuilder::memberKey(m) = VJsonValue::fromUtf8(utf8Key);
    VJsonObjectData& members = detach(1);
    // Searches with the key held in m, because utf8Key may have pointed into the record that
    // detach() replaced.
    const std::size_t i = lowerBound(members, VJsonBuilder::memberKey(m).stringView());
    Vessa::detail::insertItem(&members, i, std::move(m));
    return VJsonBuilder::memberValue(members[i]);
}

void VJsonObject::insert(const VString& key, const VJsonValue& value) {
    insert(Utf8Key(key.view()).view(), VJsonValue(value));
}

void VJsonObject::insert(const VString& key, VJsonValue&& value) {
    insert(Utf8Key(key.view()).view(), std::move(value));
}

void VJsonObject::insert(std::string_view utf8Key, const VJsonValue& value) {
    insert(utf8Key, VJsonValue(value));
}

void VJsonObject::insert(std::string_view utf8Key, VJsonValue&& value) {
    if (value.isUndefined()) {
        remove(utf8Key);
        return;
    }
    // Take the value and the key first: either may live in this very object.
    Member m;
    VJsonBuilder::memberValue(m) = std::move(value);
    const const_iterator it = find(utf8Key);
    if (it != end()) {
        const auto i = static_cast<std::size_t>(it - begin());
        // Only the value is replaced; the stored key stays as it is.
        VJsonBuilder::memberValue(detach()[i]) = std::move(VJsonBuilder::memberValue(m));
        return;
    }
    VJsonBuilder::memberKey(m) = VJsonValue::fromUtf8(utf8Key);
    VJsonObjectData& members = detach(1);
    const std::size_t i = lowerBound(members, VJsonBuilder::memberKey(m).stringView());
    Vessa::detail::insertItem(&members, i, std::move(m));
}

void VJsonObject::remove(const VString& key) {
    remove(Utf8Key(key.view()).view());
}

void VJsonObject::remove(std::string_view utf8Key) {
    const const_iterator it = find(utf8Key);
    // Leaving before detach() means that a miss does not copy a shared record.
    if (it == end())
        return;
    const auto i = static_cast<std::size_t>(it - begin());
    Vessa::detail::eraseItem(&detach(), i);
}

VJsonValue VJsonObject::take(const VString& key) {
    const const_iterator it = find(key);
    if (it == end())
        return VJsonValue(VJsonValue::Undefined);
    const auto i = static_cast<std::size_t>(it - begin());
    VJsonObjectData& members = detach();
    // The value has to be moved out before eraseItem removes its slot.
    VJsonValue taken = std::move(VJsonBuilder::memberValue(members[i]));
    Vessa::detail::eraseItem(&members, i);
    return taken;
}

VJsonObject::const_iterator VJsonObject::begin() const {
    return const_iterator(d ? data()->begin() : nullptr);
}

VJsonObject::const_iterator VJsonObject::end() const {
    return const_iterator(d ? data()->end() : nullptr);
}

bool operator==(const VJsonObject& a, const VJsonObject& b) {
    if (a.d == b.d)
        return true;
    // Wrapping gives a null object an empty record, so it equals an object whose record has no
    // members.
    return VJsonValue(a) == VJsonValue(b);
}

VDebug& operator<<(VDebug& debug, const VJsonObject& object) {
    std::string text = "VJsonObject(";
    Vessa::detail::writeJson(text, VJsonValue(object), false);
    text += ')';
    return debug.writeItem(VString::fromUtf8(text));
}

VDebug& operator<<(VDebug&& debug, const VJsonObject& object) {
    return debug << object;
}
