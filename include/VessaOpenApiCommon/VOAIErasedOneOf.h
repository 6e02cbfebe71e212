// VOAIErasedOneOf<Self>: the sum type of a oneOf or anyOf schema with many alternatives, held
// type-erased so that its header names none of them beyond a declaration. It decodes and encodes
// as VOAIOneOf does (discriminator and mapping, else shape, else the raw JSON kept and
// written back unchanged); the held alternative lives on the heap (one allocation) and is copied,
// decoded, encoded and destroyed through a table of functions, one entry per alternative in
// order, that the generated class's source builds with VOAIErasedAlternative::of<T>() where every
// alternative is complete. A std::variant of hundreds of types costs every source that includes it
// minutes and gigabytes to compile; this costs what its declarations do.
// The generated class Self passes its table to the constructor and names the position of each
// alternative type T as Self::kAlternative<T> (-1 for any other type), which the typed access
// (holds, get, set) reads.
// Thread-safety: a value type; an object is used by one thread at a time.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIOneOf.h>

#include <VessaCore/VJsonValue.h>

#include <span>
#include <utility>

namespace VessaOpenApiCommon {

// What a type-erased sum type does with one of its alternatives.
struct VOAIErasedAlternative {
    void* (*create)(); // a default value, allocated with new
    void* (*copy)(const void* value);
    void (*destroy)(void* value);
    bool (*fromJson)(void* value, const VJsonValue& json);
    VJsonValue (*toJson)(const void* value);
    detail::VOAIShapeMatch (*match)(const void* candidate, const VJsonValue& json);

    template <typename T> static constexpr VOAIErasedAlternative of() {
        return {
            []() -> void* { return new T{}; },
            [](const void* value) -> void* { return new T(*static_cast<const T*>(value)); },
            [](void* value) { delete static_cast<T*>(value); },
            [](void* value, const VJsonValue& json) { return fromJsonValue(*static_cast<T*>(value), json); },
            [](const void* value) { return toJsonValue(*static_cast<const T*>(value)); },
            [](const void* candidate, const VJsonValue& json) {
                return detail::candidateMatch(*static_cast<const T*>(candidate), json);
            },
        };
    }
};

namespace detail {
// The untyped part of VOAIErasedOneOf, compiled once in the library.
class VOAI_EXPORT VOAIErasedSum {
public:
    VOAIErasedSum(const VOAIErasedSum& other);
    VOAIErasedSum(VOAIErasedSum&& other) noexcept;
    VOAIErasedSum& operator=(const VOAIErasedSum& other);
    VOAIErasedSum& operator=(VOAIErasedSum&& other) noexcept;
    virtual ~VOAIErasedSum();

    // The position of the alternative held; -1 when none is (the raw value is kept).
    int index() const { return m_index; }
    // The JSON kept when no alternative matched; undefined while one is held.
    VJsonValue rawValue() const { return m_index < 0 ? m_raw : VJsonValue(VJsonValue::Undefined); }
    void setRawValue(const VJsonValue& json);

    // Null when the schema has none.
    virtual const VOAIDiscriminator* discriminator() const { return nullptr; }

    // The held alternative's JSON, or the raw value.
    VJsonValue toJson() const;
    // Chooses and decodes the alternative. False only when the discriminator named an alternative
    // that did not decode; a value no alternative matches is kept raw and succeeds.
    bool fromJson(const VJsonValue& json);

protected:
    // `alternatives` must be static, in the order of the positions.
    explicit VOAIErasedSum(std::span<const VOAIErasedAlternative> alternatives)
        : m_alternatives(alternatives) {}

    // The alternative at `index`, or null when another one (or none) is held.
    const void* held(int index) const { return index == m_index ? m_value : nullptr; }
    void* held(int index) { return index == m_index ? m_value : nullptr; }
    // Takes `value`, made by the table's functions or by new as the alternative at `index`.
    void hold(int index, void* value);

private:
    void release();
    bool decodeAs(int index, const VJsonValue& json);

    std::span<const VOAIErasedAlternative> m_alternatives;
    int m_index = -1;
    void* m_value = nullptr;
    VJsonValue m_raw{VJsonValue::Undefined};
};
} // namespace detail

template <typename Self> class VOAIErasedOneOf : public detail::VOAIErasedSum {
public:
    template <typename T> bool holds() const { return index() == position<T>(); }
    // The alternative, or null when another one (or none) is held.
    template <typename T> const T* get() const { return static_cast<const T*>(held(position<T>())); }
    template <typename T> T* get() { return static_cast<T*>(held(position<T>())); }
    template <typename T> void set(T value) { hold(position<T>(), new T(std::move(value))); }

protected:
    using VOAIErasedSum::VOAIErasedSum;

private:
    template <typename T> static constexpr int position() {
        constexpr int at = Self::template kAlternative<T>;
        static_assert(at >= 0, "the type is none of the alternatives");
        return at;
    }
};

VOAI_EXPORT VJsonValue toJsonValue(const detail::VOAIErasedSum& value);
VOAI_EXPORT bool fromJsonValue(detail::VOAIErasedSum& value, const VJsonValue& json);

} // namespace VessaOpenApiCommon
