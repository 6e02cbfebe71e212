#include <VessaCore/VJsonArray.h>

#include <VessaCore/VLog.h>

#include "platform/core/VJson_p.h"

using Vessa::detail::VJsonArrayData;

namespace {
const VJsonValue& undefinedValue() {
    static const VJsonValue undefined(VJsonValue::Undefined);
    return undefined;
}
} // namespace

VJsonArray::VJsonArray(std::initializer_list<VJsonValue> values) {
    if (values.size() == 0)
        return;
    auto* data = new VJsonArrayData;
    data->values.assign(values.begin(), values.end());
    d = data;
}

VJsonArrayData* VJsonArray::data() const {
    return static_cast<VJsonArrayData*>(d);
}

void VJsonArray::release() {
    if (d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete data();
    d = nullptr;
}

VJsonArrayData& VJsonArray::detach() {
    if (!d) {
        d = new VJsonArrayData;
    } else if (d->refs.load(std::memory_order_acquire) != 1) {
        auto* copy = new VJsonArrayData;
        copy->values = data()->values;
        release();
        d = copy;
    }
    return *data();
}

std::ptrdiff_t VJsonArray::size() const {
    return d ? static_cast<std::ptrdiff_t>(data()->values.size()) : 0;
}

const VJsonValue& VJsonArray::at(std::ptrdiff_t index) const {
    if (!d || index < 0 || static_cast<std::size_t>(index) >= data()->values.size())
        return undefinedValue();
    return data()->values[static_cast<std::size_t>(index)];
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
    VJsonValue copy(value);
    detach().values.push_back(std::move(copy));
}

void VJsonArray::append(VJsonValue&& value) {
    VJsonValue moved(std::move(value));
    detach().values.push_back(std::move(moved));
}

void VJsonArray::insert(std::ptrdiff_t index, const VJsonValue& value) {
    VJsonValue copy(value);
    auto& values = detach().values;
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(values.size()));
    values.insert(values.begin() + at, std::move(copy));
}

void VJsonArray::replace(std::ptrdiff_t index, const VJsonValue& value) {
    if (index < 0 || index >= size())
        return;
    VJsonValue copy(value);
    detach().values[static_cast<std::size_t>(index)] = std::move(copy);
}

void VJsonArray::removeAt(std::ptrdiff_t index) {
    if (index < 0 || index >= size())
        return;
    auto& values = detach().values;
    values.erase(values.begin() + index);
}

VJsonValue VJsonArray::takeAt(std::ptrdiff_t index) {
    if (index < 0 || index >= size())
        return VJsonValue(VJsonValue::Undefined);
    auto& values = detach().values;
    VJsonValue taken = std::move(values[static_cast<std::size_t>(index)]);
    values.erase(values.begin() + index);
    return taken;
}

void VJsonArray::reserve(std::ptrdiff_t n) {
    if (n > 0)
        detach().values.reserve(static_cast<std::size_t>(n));
}

VJsonArray::const_iterator VJsonArray::begin() const {
    return d ? data()->values.data() : nullptr;
}

VJsonArray::const_iterator VJsonArray::end() const {
    return d ? data()->values.data() + data()->values.size() : nullptr;
}

bool operator==(const VJsonArray& a, const VJsonArray& b) {
    if (a.d == b.d)
        return true;
    if (a.size() != b.size())
        return false;
    return a.size() == 0 || a.data()->values == b.data()->values;
}

VDebug& operator<<(VDebug& debug, const VJsonArray& array) {
    std::string text = "VJsonArray(";
    Vessa::detail::writeJson(text, VJsonValue(array), false);
    text += ')';
    return debug.writeItem(VString::fromUtf8(text));
}

VDebug& operator<<(VDebug&& debug, const VJsonArray& array) {
    return debug << array;
}
