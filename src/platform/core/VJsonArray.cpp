/*
 * Implements an array of JSON values on top of a record reached through d, where a null d reads as
 * an empty array. Readers check d and then go through data(), while writers first call detach() to
 * get a record they may change, with room for any added element. An index outside the array is
 * clamped by insert, ignored by replace and removeAt, and answered with an Undefined value by at
 * and takeAt.
 */
#include <VessaCore/VJsonArray.h>

#include <VessaCore/VLog.h>

#include "platform/core/VJson_p.h"

using Vessa::detail::VJsonArrayData;

namespace {
// A static object, so the reference at() returns for a bad index stays valid after the call.
const VJsonValue& undefinedValue() {
    static const VJsonValue undefined(VJsonValue::Undefined);
    return undefined;
}
} // namespace

VJsonArray::VJsonArray(std::initializer_list<VJsonValue> values) {
    if (values.size() == 0)
        return;
    VJsonArrayData* r = Vessa::detail::ownRecord<VJsonArrayData>(d, values.size());
    for (const VJsonValue& v : values) {
        new (r->end()) VJsonValue(v);
        // Raised only after the construction, so count covers no slot without a value.
        ++r->count;
    }
}

VJsonArrayData* VJsonArray::data() const {
    return static_cast<VJsonArrayData*>(d);
}

void VJsonArray::release() {
    Vessa::detail::releaseRecord(data());
    d = nullptr;
}

VJsonArrayData& VJsonArray::detach(std::ptrdiff_t room) {
    return *Vessa::detail::ownRecord<VJsonArrayData>(d, static_cast<std::size_t>(room));
}

std::ptrdiff_t VJsonArray::size() const {
    return d ? static_cast<std::ptrdiff_t>(data()->size()) : 0;
}

const VJsonValue& VJsonArray::at(std::ptrdiff_t index) const {
    if (!d || index < 0 || static_cast<std::size_t>(index) >= data()->size())
        return undefinedValue();
    return (*data())[static_cast<std::size_t>(index)];
}

bool VJsonArray::contains(const VJsonValue& value) const {
    for (const VJsonValue& v : *this) {
        if (v == value)
            return true;
    }
    return false;
}

void VJsonArray::append(const VJsonValue& value) {
    // Copy first: the value may be an element of this very array.
    append(VJsonValue(value));
}

void VJsonArray::append(VJsonValue&& value) {
    // Emptied into a local before detach, because value may refer to an element of the record that
    // detach can replace.
    VJsonValue moved(std::move(value));
    VJsonArrayData& r = detach(1);
    new (r.end()) VJsonValue(std::move(moved));
    ++r.count;
}

void VJsonArray::insert(std::ptrdiff_t index, const VJsonValue& value) {
    VJsonValue copy(value);
    // With three elements, index -2 becomes 0 and index 9 becomes 3, which appends.
    const auto at = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(index, 0, size()));
    Vessa::detail::insertItem(&detach(1), at, std::move(copy));
}

void VJsonArray::replace(std::ptrdiff_t index, const VJsonValue& value) {
    if (index < 0 || index >= size())
        return;
    VJsonValue copy(value);
    detach()[static_cast<std::size_t>(index)] = std::move(copy);
}

void VJsonArray::removeAt(std::ptrdiff_t index) {
    if (index < 0 || index >= size())
        return;
    Vessa::detail::eraseItem(&detach(), static_cast<std::size_t>(index));
}

VJsonValue VJsonArray::takeAt(std::ptrdiff_t index) {
    if (index < 0 || index >= size())
        return VJsonValue(VJsonValue::Undefined);
    VJsonArrayData& r = detach();
    VJsonValue taken = std::move(r[static_cast<std::size_t>(index)]);
    Vessa::detail::eraseItem(&r, static_cast<std::size_t>(index));
    return taken;
}

void VJsonArray::reserve(std::ptrdiff_t n) {
    // detach takes the extra room, not the total: with 3 elements, reserve(10) asks for 7.
    if (n > size())
        detach(n - size());
}

VJsonArray::const_iterator VJsonArray::begin() const {
    return d ? data()->begin() : nullptr;
}

VJsonArray::const_iterator VJsonArray::end() const {
    return d ? data()->end() : nullptr;
}

bool operator==(const VJsonArray& a, const VJsonArray& b) {
    // Covers two null records too; a null and an allocated empty record compare equal below by
    // size.
    if (a.d == b.d)
        return true;
    if (a.size() != b.size())
        return false;
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

VDebug& operator<<(VDebug& debug, const VJsonArray& array) {
    std::string text = "VJsonArray(";
    Vessa::detail::writeJson(text, VJsonValue(array), false);
    text += ')';
    return debug.writeItem(VString::fromUtf8(text));
}

VDebug& operator<<(VDebug&& debug, const VJsonArray& array) {
    // The named parameter is an lvalue, so this calls the overload above.
    return debug << array;
}
