/*
 * Converts a variant's stored value to the type a caller asks for, and compares and prints
 * variants. The conversions switch on type() or visit the stored alternative, and both integer
 * conversions share one template. Numeric conversions report success through an optional flag and
 * give 0 on failure, so a caller that must tell a real 0 from a failure has to pass the flag.
 * Equality is built on the integer conversion, and debug output on the conversion to bytes.
 */
#include <VessaCore/VVariant.h>

#include <VessaCore/VJsonValue.h>
#include <VessaCore/VLog.h>

#include "platform/core/VJson_p.h"

#include <cmath>
#include <limits>

namespace {

// Whole and within the range of Int: the double converts without loss.
template <typename Int> bool wholeInRange(double d, Int* out) {
    // This is -2^31 or -2^63, a power of two that a double holds exactly. The largest Int would
    // not serve as a bound for 64 bits, since 2^63 - 1 rounds up to 2^63 as a double.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    // 2^31 or 2^63: exactly representable, and the first value out of range.
    constexpr double hi = -lo;
    // The range test is written as a negation so that NaN, for which both comparisons are false,
    // is refused. The cast below is undefined for values out of range, so this must come first.
    // 3.0 passes; 3.5 fails because trunc gives 3.
    if (!(d >= lo && d < hi) || std::trunc(d) != d)
        return false;
    *out = static_cast<Int>(d);
    return true;
}

// Each stored type has its own branch. An alternative without one, such as null, leaves good false
// and so fails.
template <typename Int, typename Storage> Int toInteger(const Storage& value, bool* ok) {
    bool good = false;
    Int result = 0;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                result = x ? 1 : 0;
                good = true;
            } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::int64_t>) {
                // A 64-bit 5000000000 asked for as int fails here instead of being cut to its low
                // 32 bits.
                if (x >= std::numeric_limits<Int>::min() && x <= std::numeric_limits<Int>::max()) {
                    result = static_cast<Int>(x);
                    good = true;
                }
            } else if constexpr (std::is_same_v<T, double>) {
                good = wholeInRange<Int>(x, &result);
            } else if constexpr (std::is_same_v<T, VString> || std::is_same_v<T, VByteArray>) {
                if constexpr (std::is_same_v<Int, int>)
                    result = x.toInt(&good);
                else
                    result = x.toLongLong(&good);
            }
        },
        value);
    // Failure gives 0 whatever a text parser may have left in result.
    if (!good)
        result = 0;
    if (ok)
        *ok = good;
    return result;
}

// Only empty text, "0" and "false" in any ASCII case are false. All other text is true, including
// "00" and "no".
bool textToBool(std::u16string_view s) {
    if (s.empty() || s == u"0")
        return false;
    if (s.size() != 5)
        return true;
    static constexpr char16_t word[] = u"false";
    for (std::size_t i = 0; i < 5; ++i) {
        char16_t c = s[i];
        // Upper-case ASCII letters lie 32 below their lower-case forms: 'F' is 70 and 'f' is 102.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != word[i])
            return true;
    }
    return false;
}

} // namespace

const char* VVariant::typeName() const {
    switch (type()) {
    case Null:
        return "null";
    case Bool:
        return "bool";
    case Int:
        return "int";
    case LongLong:
        return "int64";
    case Double:
        return "double";
    case String:
        return "string";
    case ByteArray:
        return "bytes";
    }
    return "null";
}

VString VVariant::toString() const {
    switch (type()) {
    case Null:
        return VString();
    case Bool:
        return VString(std::get<bool>(m_value) ? "true" : "false");
    case Int:
        return VString::number(std::get<int>(m_value));
    case LongLong:
        return VString::number(std::get<std::int64_t>(m_value));
    case Double:
        return VString::number(std::get<double>(m_value));
    case String:
        return std::get<VString>(m_value);
    case ByteArray:
        return VString::fromUtf8(std::get<VByteArray>(m_value));
    }
    return VString();
}

VByteArray VVariant::toByteArray() const {
    // Stored bytes are returned directly, because the way through toString() would first decode
    // them as UTF-8.
    if (type() == ByteArray)
        return std::get<VByteArray>(m_value);
    return toString().toUtf8();
}

int VVariant::toInt(bool* ok) const {
    return toInteger<int>(m_value, ok);
}

std::int64_t VVariant::toLongLong(bool* ok) const {
    return toInteger<std::int64_t>(m_value, ok);
}

bool VVariant::toBool() const {
    switch (type()) {
    case Null:
        return false;
    case Bool:
        return std::get<bool>(m_value);
    case Int:
        return std::get<int>(m_value) != 0;
    case LongLong:
        return std::get<std::int64_t>(m_value) != 0;
    case Double:
        return std::get<double>(m_value) != 0;
    case String:
        return textToBool(std::get<VString>(m_value).view());
    case ByteArray:
        return textToBool(VString::fromUtf8(std::get<VByteArray>(m_value)).view());
    }
    return false;
}

double VVariant::toDouble(bool* ok) const {
    bool good = true;
    double result = 0;
    switch (type()) {
    case Null:
        good = false;
        break;
    case Bool:
        result = std::get<bool>(m_value) ? 1 : 0;
        break;
    case Int:
        result = std::get<int>(m_value);
        break;
    case LongLong:
        // Integers beyond 2^53 may be rounded here, and the conversion still counts as good.
        result = static_cast<double>(std::get<std::int64_t>(m_value));
        break;
    case Double:
        result = std::get<double>(m_value);
        break;
    case String:
        result = std::get<VString>(m_value).toDouble(&good);
        break;
    case ByteArray:
        result = std::get<VByteArray>(m_value).toDouble(&good);
        break;
    }
    if (ok)
        *ok = good;
    return good ? result : 0;
}

// Numbers of different types compare by value, so an int 3 equals a double 3.0. A bool is not
// numeric here: true and the int 1 are different alternatives and therefore unequal.
bool operator==(const VVariant& a, const VVariant& b) {
    const auto numeric = [](VVariant::Type t) {
        return t == VVariant::Int || t == VVariant::LongLong || t == VVariant::Double;
    };
    if (numeric(a.type()) && numeric(b.type()) && a.type() != b.type()) {
        if (a.type() != VVariant::Double && b.type() != VVariant::Double)
            return a.toLongLong() == b.toLongLong();
        // One is a double: equal only when it is exactly the other (whole) number.
        const VVariant& real = a.type() == VVariant::Double ? a : b;
        const VVariant& whole = a.type() == VVariant::Double ? b : a;
        bool ok = false;
        // The double goes to an integer rather than the other way round. As a double, 2^53 + 1
        // would round to 2^53 and seem equal to it; as integers the two differ. A fraction, NaN or
        // a value out of range clears ok and compares unequal.
        const std::int64_t n = real.toLongLong(&ok);
        return ok && n == whole.toLongLong();
    }
    return a.m_value == b.m_value;
}

// Writes the type and then the value, as in VVariant(int, 5); a null variant shows its type name
// alone.
VDebug& operator<<(VDebug& debug, const VVariant& value) {
    std::string text = "VVariant(";
    text += value.typeName();
    if (value.type() == VVariant::String || value.type() == VVariant::ByteArray) {
        // Quoted and escaped as a JSON string would be.
        text += ", ";
        Vessa::detail::writeJson(text, VJsonValue::fromUtf8(value.toByteArray().view()), false);
    } else if (!value.isNull()) {
        text += ", ";
        text += value.toByteArray().view();
    }
    text += ')';
    return debug.writeItem(VString::fromUtf8(text));
}

VDebug& operator<<(VDebug&& debug, const VVariant& value) {
    // A named rvalue reference is an lvalue, so this calls the overload above and does not
    // recurse.
    return debug << value;
}
