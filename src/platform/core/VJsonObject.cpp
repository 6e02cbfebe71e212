#include <VessaCore/VJsonObject.h>

#include <VessaCore/VLog.h>

#include "platform/core/VJson_p.h"

using Vessa::detail::compareKeys;
using Vessa::detail::lowerBound;
using Vessa::detail::Utf8Key;
using Vessa::detail::VJsonObjectData;
using Member = VJsonObject::Member;

void VJsonBuilder::sortMembers(std::vector<Member>& members) {
    const std::size_t n = members.size();
    bool ordered = true;
    for (std::size_t i = 1; i < n && ordered; ++i)
        ordered = compareKeys(members[i - 1].keyView(), members[i].keyView()) < 0;
    if (ordered)
        return;
    const auto less = [](const Member& a, const Member& b) {
        return compareKeys(a.keyView(), b.keyView()) < 0;
    };
    if (n <= 16) {
        // Insertion sort: stable, no buffer, and quick for the small objects of API data.
        for (std::size_t i = 1; i < n; ++i) {
            if (!less(members[i], members[i - 1]))
                continue;
            Member moving = std::move(members[i]);
            std::size_t j = i;
            for (; j > 0 && less(moving, members[j - 1]); --j)
                members[j] = std::move(members[j - 1]);
            members[j] = std::move(moving);
        }
    } else {
        std::stable_sort(members.begin(), members.end(), less);
    }
    // Of equal keys (now adjacent, in text order) the last one wins.
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && members[i].keyView() == members[i + 1].keyView())
            continue;
        if (out != i)
            members[out] = std::move(members[i]);
        ++out;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
}

VJsonObject::VJsonObject(std::initializer_list<std::pair<VString, VJsonValue>> members) {
    if (members.size() == 0)
        return;
    auto* data = new VJsonObjectData;
    data->members.reserve(members.size());
    for (const auto& [key, value] : members) {
        if (value.isUndefined())
            continue;
        Member m;
        VJsonBuilder::memberKey(m) = VJsonValue(key);
        VJsonBuilder::memberValue(m) = value;
        data->members.push_back(std::move(m));
    }
    VJsonBuilder::sortMembers(data->members);
    d = data;
}

VJsonObjectData* VJsonObject::data() const {
    return static_cast<VJsonObjectData*>(d);
}

void VJsonObject::release() {
    if (d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete data();
    d = nullptr;
}

VJsonObjectData& VJsonObject::detach() {
    if (!d) {
        d = new VJsonObjectData;
    } else if (d->refs.load(std::memory_order_acquire) != 1) {
        auto* copy = new VJsonObjectData;
        copy->members = data()->members;
        release();
        d = copy;
    }
    return *data();
}

std::ptrdiff_t VJsonObject::size() const {
    return d ? static_cast<std::ptrdiff_t>(data()->members.size()) : 0;
}

VStringList VJsonObject::keys() const {
    VStringList keys;
    if (!d)
        return keys;
    keys.reserve(data()->members.size());
    for (const Member& m : data()->members)
        keys.push_back(m.key());
    return keys;
}

VJsonObject::const_iterator VJsonObject::find(std::string_view utf8Key) const {
    if (!d)
        return end();
    const auto& members = data()->members;
    const std::size_t i = lowerBound(members, utf8Key);
    if (i < members.size() && members[i].keyView() == utf8Key)
        return const_iterator(members.data() + i);
    return end();
}

VJsonObject::const_iterator VJsonObject::find(const VString& key) const {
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
    auto& members = detach().members;
    const std::size_t i = lowerBound(members, utf8Key);
    if (i < members.size() && members[i].keyView() == utf8Key)
        return VJsonBuilder::memberValue(members[i]);
    Member m;
    VJsonBuilder::memberKey(m) = VJsonValue::fromUtf8(utf8Key);
    const auto at = members.insert(members.begin() + static_cast<std::ptrdiff_t>(i), std::move(m));
    return VJsonBuilder::memberValue(*at);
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
    // Take the value first: it may be a member of this very object.
    VJsonValue taken(std::move(value));
    auto& members = detach().members;
    const std::size_t i = lowerBound(members, utf8Key);
    if (i < members.size() && members[i].keyView() == utf8Key) {
        VJsonBuilder::memberValue(members[i]) = std::move(taken);
        return;
    }
    Member m;
    VJsonBuilder::memberKey(m) = VJsonValue::fromUtf8(utf8Key);
    VJsonBuilder::memberValue(m) = std::move(taken);
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(i), std::move(m));
}

void VJsonObject::remove(const VString& key) {
    remove(Utf8Key(key.view()).view());
}

void VJsonObject::remove(std::string_view utf8Key) {
    if (find(utf8Key) == end())
        return;
    auto& members = detach().members;
    const std::size_t i = lowerBound(members, utf8Key);
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
}

VJsonValue VJsonObject::take(const VString& key) {
    const Utf8Key utf8(key.view());
    if (find(utf8.view()) == end())
        return VJsonValue(VJsonValue::Undefined);
    auto& members = detach().members;
    const std::size_t i = lowerBound(members, utf8.view());
    VJsonValue taken = std::move(VJsonBuilder::memberValue(members[i]));
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
    return taken;
}

VJsonObject::const_iterator VJsonObject::begin() const {
    return const_iterator(d ? data()->members.data() : nullptr);
}

VJsonObject::const_iterator VJsonObject::end() const {
    return const_iterator(d ? data()->members.data() + data()->members.size() : nullptr);
}

bool operator==(const VJsonObject& a, const VJsonObject& b) {
    if (a.d == b.d)
        return true;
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
