// VOAIOneOf<Alternatives...>: the sum type of a oneOf or anyOf schema. Decoding picks the
// alternative named by the discriminator (when the schema has one and its value is mapped), else
// the first alternative whose decoding keeps the JSON's shape exactly (for objects: the same member
// names; for open enumerations: a known value), else the first one that decodes at all; when none
// does, the JSON is kept as it is and written back unchanged, so that a server that adds an
// alternative does not break decoding. A generated sum type with a discriminator derives from the
// template and overrides discriminator(); one without may be an alias of it. The alternatives must
// be distinct types, none of them VJsonValue. A sum type of many alternatives is held type-erased
// instead (VOAIErasedOneOf.h), with the same behaviour.
// Thread-safety: a value type; an object is used by one thread at a time.
#pragma once

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIOpenEnum.h>

#include <VessaCore/VJsonValue.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace VessaOpenApiCommon {

struct VOAIDiscriminatorMapping {
    std::string_view value; // the discriminator property's value (UTF-8)
    int alternative;        // the position of the alternative it names
};

struct VOAIDiscriminator {
    std::string_view propertyName;                     // UTF-8
    std::span<const VOAIDiscriminatorMapping> mapping; // must be static
};

namespace detail {
enum class VOAIShapeMatch { None, Loose, Exact };
// Exact when `decoded` (an alternative's JSON form after decoding `json`) has the same member names
// as `json` (objects) or equals it (any other kind); Loose otherwise.
VOAI_EXPORT VOAIShapeMatch shapeMatch(const VJsonValue& json, const VJsonValue& decoded);
// The alternative that the discriminator property of `json` names; -1 when `json` is not an object,
// lacks the property, or holds a value the mapping does not know.
VOAI_EXPORT int discriminatedAlternative(const VJsonValue& json, const VOAIDiscriminator& discriminator);

// How well `candidate`, decoded from `json`, keeps its shape. An open enumeration takes any value: a
// known one matches its shape, an unknown one of its kind loosely, anything else not at all.
template <typename T> VOAIShapeMatch candidateMatch(const T& candidate, const VJsonValue& json) {
    if constexpr (std::is_base_of_v<VOAIOpenEnum, T>)
        return candidate.isKnown()        ? VOAIShapeMatch::Exact
               : candidate.isOfKind(json) ? VOAIShapeMatch::Loose
                                          : VOAIShapeMatch::None;
    else
        return shapeMatch(json, toJsonValue(candidate));
}
} // namespace detail

template <typename... Alternatives> class VOAIOneOf {
    static_assert(sizeof...(Alternatives) > 0, "a sum type has alternatives");
    using Storage = std::variant<VJsonValue, Alternatives...>;
    static constexpr int kCount = static_cast<int>(sizeof...(Alternatives));

public:
    // Holds nothing: no alternative, an undefined raw value.
    VOAIOneOf() = default;
    template <typename T>
        requires(std::is_same_v<std::remove_cvref_t<T>, Alternatives> || ...)
    VOAIOneOf(T&& value) : m_value(std::in_place_type<std::remove_cvref_t<T>>, std::forward<T>(value)) {}
    VOAIOneOf(const VOAIOneOf&) = default;
    VOAIOneOf(VOAIOneOf&&) noexcept = default;
    VOAIOneOf& operator=(const VOAIOneOf&) = default;
    VOAIOneOf& operator=(VOAIOneOf&&) noexcept = default;
    virtual ~VOAIOneOf() = default;

    // The position of the alternative held; -1 when none is (the raw value is kept).
    int index() const { return static_cast<int>(m_value.index()) - 1; }
    template <typename T> bool holds() const { return std::holds_alternative<T>(m_value); }
    // The alternative, or null when another one (or none) is held.
    template <typename T> const T* get() const { return std::get_if<T>(&m_value); }
    template <typename T> T* get() { return std::get_if<T>(&m_value); }
    template <typename T> void set(T value) { m_value.template emplace<T>(std::move(value)); }
    // The JSON kept when no alternative matched; undefined while one is held.
    VJsonValue rawValue() const {
        const VJsonValue* raw = std::get_if<0>(&m_value);
        return raw ? *raw : VJsonValue(VJsonValue::Undefined);
    }
    void setRawValue(const VJsonValue& json) { m_value.template emplace<0>(json); }

    // Null when the schema has none.
    virtual const VOAIDiscriminator* discriminator() const { return nullptr; }

    // The held alternative's JSON, or the raw value.
    VJsonValue toJson() const {
        return std::visit([](const auto& value) { return toJsonValue(value); }, m_value);
    }

    // Chooses and decodes the alternative (see above). False only when the discriminator named an
    // alternative that did not decode; a value no alternative matches is kept raw and succeeds.
    bool fromJson(const VJsonValue& json) { return decode(json, std::index_sequence_for<Alternatives...>{}); }

    friend bool operator==(const VOAIOneOf& a, const VOAIOneOf& b) { return a.m_value == b.m_value; }

private:
    template <std::size_t I> static bool decodeAlternative(VOAIOneOf& self, const VJsonValue& json) {
        return fromJsonValue(self.m_value.template emplace<I + 1>(), json);
    }

    // Decodes into a candidate and keeps it when its shape matches exactly.
    template <std::size_t I>
    static detail::VOAIShapeMatch tryAlternative(VOAIOneOf& self, const VJsonValue& json) {
        using T = std::variant_alternative_t<I + 1, Storage>;
        T candidate{};
        if (!fromJsonValue(candidate, json))
            return detail::VOAIShapeMatch::None;
        const detail::VOAIShapeMatch match = detail::candidateMatch(candidate, json);
        if (match == detail::VOAIShapeMatch::Exact)
            self.m_value.template emplace<I + 1>(std::move(candidate));
        return match;
    }

    template <std::size_t... I> bool decode(const VJsonValue& json, std::index_sequence<I...>) {
        using Decoder = bool (*)(VOAIOneOf&, const VJsonValue&);
        using Trier = detail::VOAIShapeMatch (*)(VOAIOneOf&, const VJsonValue&);
        static constexpr Decoder decoders[] = {&decodeAlternative<I>...};
        static constexpr Trier triers[] = {&tryAlternative<I>...};
        if (const VOAIDiscriminator* d = discriminator()) {
            const int named = detail::discriminatedAlternative(json, *d);
            if (named >= 0 && named < kCount)
                return decoders[named](*this, json);
        }
        int loose = -1;
        for (int i = 0; i < kCount; ++i) {
            const detail::VOAIShapeMatch match = triers[i](*this, json);
            if (match == detail::VOAIShapeMatch::Exact)
                return true;
            if (match == detail::VOAIShapeMatch::Loose && loose < 0)
                loose = i;
        }
        if (loose >= 0)
            return decoders[loose](*this, json);
        m_value.template emplace<0>(json);
        return true;
    }

    Storage m_value{std::in_place_index<0>, VJsonValue::Undefined};
};

template <typename... Alternatives> VJsonValue toJsonValue(const VOAIOneOf<Alternatives...>& value) {
    return value.toJson();
}

template <typename... Alternatives>
bool fromJsonValue(VOAIOneOf<Alternatives...>& value, const VJsonValue& json) {
    return value.fromJson(json);
}

} // namespace VessaOpenApiCommon
