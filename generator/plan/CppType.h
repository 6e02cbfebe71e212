// CppType: the C++ type of a value in a generated client, as a small tree: a scalar, a model of
// the plan (by index), or a wrapper (list, map, optional, nullable, box) around one element type.
// The planner decides every type; the emitter only spells them.
// Thread-safety: a plain value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VessaOpenApiGen {

struct CppType {
    enum class Kind : std::uint8_t {
        Json,     // VJsonValue: any value the runtime cannot type
        Bool,     // bool
        Int32,    // int
        Int64,    // std::int64_t
        Float,    // float
        Double,   // double
        String,   // VString
        Bytes,    // VByteArray (Base64 in JSON)
        Date,     // VDate
        DateTime, // VDateTime
        Uuid,     // VUuid
        File,     // VOAIHttpFileElement
        Model,    // a model of the plan
        List,     // VList<element>
        Map,      // VMap<VString, element>
        Optional, // std::optional<element>
        Nullable, // VOAINullable<element>
        Box,      // VOAIBox<element>
    };

    Kind kind = Kind::Json;
    std::size_t model = 0;        // Model: index into Plan::models
    std::vector<CppType> element; // one type for the wrappers, none otherwise

    static CppType scalar(Kind kind) { return CppType{kind, 0, {}}; }
    static CppType modelType(std::size_t index) { return CppType{Kind::Model, index, {}}; }
    static CppType wrap(Kind kind, CppType inner) { return CppType{kind, 0, {std::move(inner)}}; }

    bool isWrapper() const { return !element.empty(); }
    const CppType& inner() const { return element.front(); }
    // What a box holds (a sum type's alternative in a cycle), else the type itself.
    const CppType& unboxed() const { return kind == Kind::Box ? inner() : *this; }
    // Scalars are passed by value; everything else by const reference.
    bool isScalar() const {
        return kind == Kind::Bool || kind == Kind::Int32 || kind == Kind::Int64 || kind == Kind::Float ||
               kind == Kind::Double;
    }

    friend bool operator==(const CppType&, const CppType&) = default;
};

} // namespace VessaOpenApiGen
