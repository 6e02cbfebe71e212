// Small models shared by the conversion tests: one that counts the calls the conversions make
// into it, and an enumeration of three colours.
#pragma once

#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include <ostream>
#include <string>

// Readable values in failure messages.
inline void PrintTo(const VString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace conversiontest {

using namespace VessaOpenApiCommon;

// Keeps the base's JSON content and counts fromJson and fromJsonObject calls; isValid is settable.
class CountingModel : public VOAIObject {
public:
    CountingModel() = default;
    explicit CountingModel(const VJsonObject& content, bool valid = true) : m_valid(valid) {
        VOAIObject::fromJsonObject(content);
    }

    void fromJson(const VString& json) override {
        ++m_fromJsonCalls;
        VOAIObject::fromJson(json);
    }
    void fromJsonObject(const VJsonObject& json) override {
        ++m_fromJsonObjectCalls;
        VOAIObject::fromJsonObject(json);
    }
    bool isValid() const override { return m_valid; }

    // "fromJson×N fromJsonObject×M <content>", so that a table row shows what was called.
    VString describe() const {
        return VString::fromUtf8("fromJson×" + std::to_string(m_fromJsonCalls) + " fromJsonObject×" +
                                 std::to_string(m_fromJsonObjectCalls) + " ") +
               asJson();
    }

private:
    int m_fromJsonCalls = 0;
    int m_fromJsonObjectCalls = 0;
    bool m_valid = true;
};

// Text form "red", "green", "blue"; anything else reads as unknown, whose text is empty and whose
// JSON form is null.
class Colour : public VOAIEnum {
public:
    enum Value { Unknown, Red, Green, Blue };
    Colour(Value value = Unknown) : m_value(value) {}

    Value value() const { return m_value; }

    VJsonValue asJsonValue() const override {
        return m_value == Unknown ? VJsonValue(VJsonValue::Null) : VJsonValue(asJson());
    }
    VString asJson() const override {
        switch (m_value) {
        case Red:
            return VString("red");
        case Green:
            return VString("green");
        case Blue:
            return VString("blue");
        case Unknown:
            break;
        }
        return VString();
    }
    void fromJson(const VString& json) override {
        m_value = json == VString("red")     ? Red
                  : json == VString("green") ? Green
                  : json == VString("blue")  ? Blue
                                             : Unknown;
    }
    void fromJsonValue(const VJsonValue& json) override { fromJson(json.toString()); }

private:
    Value m_value;
};

// How a target is shown in a table: its text form, bytes in hexadecimal (so that any byte shows),
// JSON values as their text, and the counting model with its calls.
template <typename T> VString describe(const T& value) {
    return toStringValue(value);
}
inline VString describe(const VByteArray& value) {
    return VString("hex:") + VString::fromLatin1(value.toHex());
}
inline VString describe(const CountingModel& value) {
    return value.describe();
}
inline VString describe(const VJsonValue& value) {
    return VString(value.isUndefined() ? "undefined:"
                   : value.isNull()    ? "null:"
                                       : "") +
           convertJsonValueToString(value);
}

inline VByteArray bytesOf(std::initializer_list<unsigned char> bytes) {
    VByteArray out;
    for (unsigned char b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

inline VJsonObject objectOf(const char* key, const VJsonValue& value) {
    VJsonObject object;
    object.insert(VString(key), value);
    return object;
}

} // namespace conversiontest
