/*
 * Holds one value out of a table of alternatives behind an untyped pointer: an index picks the
 * table entry whose functions create, copy, destroy and convert it. Decoding follows a
 * discriminator when it names an alternative, else tries them in order, and keeps the JSON itself
 * when none fits. Index and pointer change together; an index below 0 means that no value is held
 * and the raw JSON stands in.
 */
#include <VessaOpenApiCommon/VOAIErasedOneOf.h>

namespace VessaOpenApiCommon {

namespace detail {

VOAIErasedSum::VOAIErasedSum(const VOAIErasedSum& other)
    : m_alternatives(other.m_alternatives), m_index(other.m_index), m_raw(other.m_raw) {
    if (m_index >= 0)
        m_value = m_alternatives[m_index].copy(other.m_value);
}

VOAIErasedSum::VOAIErasedSum(VOAIErasedSum&& other) noexcept
    : m_alternatives(other.m_alternatives), m_index(std::exchange(other.m_index, -1)),
      m_value(std::exchange(other.m_value, nullptr)),
      m_raw(std::exchange(other.m_raw, VJsonValue(VJsonValue::Undefined))) {}

VOAIErasedSum& VOAIErasedSum::operator=(const VOAIErasedSum& other) {
    // The copy is complete before anything here changes, so a copy that throws leaves this object
    // as it was.
    if (this != &other)
        *this = VOAIErasedSum(other);
    return *this;
}

VOAIErasedSum& VOAIErasedSum::operator=(VOAIErasedSum&& other) noexcept {
    if (this == &other)
        return *this;
    // Must come before the table is replaced: the old value is destroyed through the old table.
    release();
    m_alternatives = other.m_alternatives;
    m_index = std::exchange(other.m_index, -1);
    m_value = std::exchange(other.m_value, nullptr);
    m_raw = std::exchange(other.m_raw, VJsonValue(VJsonValue::Undefined));
    return *this;
}

VOAIErasedSum::~VOAIErasedSum() {
    release();
}

void VOAIErasedSum::release() {
    if (m_index >= 0)
        m_alternatives[m_index].destroy(m_value);
    m_index = -1;
    m_value = nullptr;
}

// Takes ownership of `value`, which must come from `create` of the alternative at `index`.
void VOAIErasedSum::hold(int index, void* value) {
    release();
    m_index = index;
    m_value = value;
    m_raw = VJsonValue(VJsonValue::Undefined);
}

void VOAIErasedSum::setRawValue(const VJsonValue& json) {
    release();
    m_raw = json;
}

VJsonValue VOAIErasedSum::toJson() const {
    return m_index < 0 ? m_raw : m_alternatives[m_index].toJson(m_value);
}

bool VOAIErasedSum::decodeAs(int index, const VJsonValue& json) {
    const VOAIErasedAlternative& alternative = m_alternatives[index];
    // Held before decoding, so the value is owned from the start and stays held even when decoding
    // returns false.
    hold(index, alternative.create());
    return alternative.fromJson(m_value, json);
}

bool VOAIErasedSum::fromJson(const VJsonValue& json) {
    const int count = static_cast<int>(m_alternatives.size());
    if (const VOAIDiscriminator* d = discriminator()) {
        const int named = discriminatedAlternative(json, *d);
        // A named alternative is final: if it fails to decode, the others are not tried.
        if (named >= 0 && named < count)
            return decodeAs(named, json);
    }
    // The first Exact match wins at once, else the first Loose one. Results None, Loose, Loose
    // give 1, which is decoded anew because its candidate was already destroyed.
    int loose = -1;
    for (int i = 0; i < count; ++i) {
        const VOAIErasedAlternative& alternative = m_alternatives[i];
        void* candidate = alternative.create();
        const VOAIShapeMatch match =
            alternative.fromJson(candidate, json) ? alternative.match(candidate, json) : VOAIShapeMatch::None;
        if (match == VOAIShapeMatch::Exact) {
            hold(i, candidate);
            return true;
        }
        alternative.destroy(candidate);
        if (match == VOAIShapeMatch::Loose && loose < 0)
            loose = i;
    }
    if (loose >= 0)
        return decodeAs(loose, json);
    setRawValue(json);
    return true;
}

} // namespace detail

VJsonValue toJsonValue(const detail::VOAIErasedSum& value) {
    return value.toJson();
}

bool fromJsonValue(detail::VOAIErasedSum& value, const VJsonValue& json) {
    return value.fromJson(json);
}

} // namespace VessaOpenApiCommon
