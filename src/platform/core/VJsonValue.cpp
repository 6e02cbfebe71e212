/*
 * Implements a JSON value as a tagged 16-byte cell: booleans, numbers and short strings sit inside
 * it, while longer strings, arrays and objects are pointers to reference-counted records. type()
 * folds these internal representations into the public kinds, so code that reads a payload tests
 * repr() instead. Text is stored as UTF-8, and setUtf8() picks the inline or the shared form by
 * byte count. Conversions to and from VJsonArray and VJsonObject hand over the same record and
 * adjust only its count, and dropShared() frees a record once its last reference is gone.
 */
#include <VessaCore/VJsonValue.h>

#include <VessaCore/VLog.h>

#include "platform/core/VJson_p.h"
#include "platform/core/VUtf_p.h"

#include <cmath>

using Vessa::detail::VJsonArrayData;
using Vessa::detail::VJsonObjectData;
using Vessa::detail::VJsonStringData;

namespace {

// Walks from sequence to sequence; a length of 0 marks malformed input. The remaining size is
// passed along so that a sequence cut off at the end is not read past it. Empty text is valid.
bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = Vessa::detail::utf8SequenceLength(p + i, s.size() - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Whole and within [-2^63, 2^63): the double converts to int64 without loss.
bool wholeInt64(double d, std::int64_t* out) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too. The upper bound is exclusive because 2^63 itself does not fit, and casting an
    // out-of-range double is undefined.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return false;
    // 3.0 passes and gives 3, while 3.5 truncates to 3 and is refused.
    if (std::trunc(d) != d)
        return false;
    *out = static_cast<std::int64_t>(d);
    return true;
}

} // namespace

// Makes a UTF-8 view of a UTF-16 key for the length of a lookup. The view points into this
// object's own buffers, so it must not outlive the Utf8Key.
Vessa::detail::Utf8Key::Utf8Key(std::u16string_view key) {
    // Pure ASCII keys, the usual case, convert in place without a heap buffer.
    if (key.size() <= sizeof m_small) {
        std::size_t i = 0;
        for (; i < key.size(); ++i) {
            // One unit at 0x80 or above needs several bytes, so the fast path gives up. For
            // "naïve" it stops at index 2, the two bytes already copied are ignored, and the whole
            // key is converted into m_large.
            if (key[i] >= 0x80)
                break;
            m_small[i] = static_cast<char>(key[i]);
        }
        if (i == key.size()) {
            m_view = std::string_view(m_small, i);
            return;
        }
    }
    Vessa::detail::appendUtf16AsUtf8(m_large, key);
    m_view = m_large;
}

// ---- Construction ------------------------------------------------------------------------

VJsonValue::VJsonValue(Type type) {
    switch (type) {
    case Null:
        break;
    case Bool:
        VJsonBuilder::setBool(*this, false);
        break;
    case Double:
        VJsonBuilder::setDouble(*this, 0.0);
        break;
    case String:
        setRepr(Repr::ShortString);
        break;
    case Array:
        // An empty array or object still gets a record, as operator== dereferences arrayData() and
        // objectData() without a null test.
        setSharedRecord(Repr::Array, Vessa::detail::createRecord<VJsonArrayData>(0));
        break;
    case Object:
        setSharedRecord(Repr::Object, Vessa::detail::createRecord<VJsonObjectData>(0));
        break;
    case Undefined:
        setRepr(Repr::Undefined);
        break;
    }
}

VJsonValue::VJsonValue(bool b) {
    VJsonBuilder::setBool(*this, b);
}

VJsonValue::VJsonValue(int n) {
    // Stored as Integer, which keeps all 64 bits, although type() reports it as Double.
    VJsonBuilder::setInteger(*this, n);
}

VJsonValue::VJsonValue(std::int64_t n) {
    VJsonBuilder::setInteger(*this, n);
}

VJsonValue::VJsonValue(double d) {
    VJsonBuilder::setDouble(*this, d);
}

VJsonValue::VJsonValue(const VString& s) {
    std::u16string_view text = s.view();
    // ASCII text straight into the value when it fits, the common case for keys and codes.
    if (text.size() <= kShortCapacity) {
        std::size_t i = 0;
        // Bytes written before a non-ASCII unit stops the loop do no harm, since setUtf8() below
        // then stores the complete text.
        for (; i < text.size() && text[i] < 0x80; ++i)
            m_raw[i] = static_cast<unsigned char>(text[i]);
        if (i == text.size()) {
            m_raw[kShortSizeAt] = static_cast<unsigned char>(i);
            setRepr(Repr::ShortString);
            return;
        }
    }
    std::string utf8;
    Vessa::detail::appendUtf16AsUtf8(utf8, text);
    // The size is judged again in bytes: text that fits as UTF-16 units may be too long once
    // encoded.
    setUtf8(utf8);
}

// A null pointer gives an empty string value, not a JSON null.
VJsonValue::VJsonValue(const char* utf8)
    : VJsonValue(fromUtf8(utf8 ? std::string_view(utf8) : std::string_view())) {}

VJsonValue::VJsonValue(const VJsonArray& array) {
    if (array.d) {
        // setSharedRecord takes over a reference without counting it, so one is added here for the
        // new value. Relaxed order is enough because the array already keeps the record alive.
        array.d->refs.fetch_add(1, std::memory_order_relaxed);
        setSharedRecord(Repr::Array, array.d);
    } else {
        setSharedRecord(Repr::Array, Vessa::detail::createRecord<VJsonArrayData>(0));
    }
}

VJsonValue::VJsonValue(VJsonArray&& array) {
    setSharedRecord(Repr::Array, array.d ? array.d : Vessa::detail::createRecord<VJsonArrayData>(0));
    // The reference has changed owner with its count untouched, so the source must forget the
    // record or it would be released twice.
    array.d = nullptr;
}

VJsonValue::VJsonValue(const VJsonObject& object) {
    if (object.d) {
        object.d->refs.fetch_add(1, std::memory_order_relaxed);
        setSharedRecord(Repr::Object, object.d);
    } else {
        setSharedRecord(Repr::Object, Vessa::detail::createRecord<VJsonObjectData>(0));
    }
}

VJsonValue::VJsonValue(VJsonObject&& object) {
    setSharedRecord(Repr::Object, object.d ? object.d : Vessa::detail::createRecord<VJsonObjectData>(0));
    object.d = nullptr;
}

VJsonValue VJsonValue::fromUtf8(std::string_view utf8) {
    VJsonValue v;
    // Valid input is stored unchanged. Anything else goes through UTF-16 and back, so the stored
    // bytes can differ from those passed in.
    if (isValidUtf8(utf8)) {
        v.setUtf8(utf8);
    } else {
        std::u16string text;
        Vessa::detail::appendUtf8AsUtf16(text, utf8.data(), utf8.size());
        std::string clean;
        Vessa::detail::appendUtf16AsUtf8(clean, text);
        v.setUtf8(clean);
    }
    return v;
}

// Both integer kinds go through toLongLong(), and a byte array is read as UTF-8 text. A type
// without a case falls through to a JSON null.
VJsonValue VJsonValue::fromVariant(const VVariant& variant) {
    switch (variant.type()) {
    case VVariant::Null:
        return VJsonValue();
    case VVariant::Bool:
        return VJsonValue(variant.toBool());
    case VVariant::Int:
    case VVariant::LongLong:
        return VJsonValue(variant.toLongLong());
    case VVariant::Double:
        return VJsonValue(variant.toDouble());
    case VVariant::String:
        return VJsonValue(variant.toString());
    case VVariant::ByteArray:
        return fromUtf8(variant.toByteArray().view());
    }
    return VJsonValue();
}

// Expects valid UTF-8, which the callers here ensure, and a value that holds no record yet.
void VJsonValue::setUtf8(std::string_view bytes) {
    if (bytes.size() <= kShortCapacity) {
        // An empty view may carry a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(m_raw, bytes.data(), bytes.size());
        m_raw[kShortSizeAt] = static_cast<unsigned char>(bytes.size());
        setRepr(Repr::ShortString);
    } else {
        setSharedRecord(Repr::LongString, VJsonStringData::create(bytes));
    }
}

void VJsonValue::release() {
    VJsonBuilder::destroyShared(repr(), sharedRecord());
}

void VJsonBuilder::dropShared(Repr repr, Vessa::detail::VJsonShared* shared,
                              Vessa::detail::VJsonReleaser& releaser) {
    // Chunks go to the releaser before lastReference() is asked, so their references are not
    // counted down here.
    if (repr == Repr::ChunkString) {
        releaser.release(static_cast<Vessa::detail::VJsonChunk*>(shared));
        return;
    }
    // Past this point nobody else holds the record, so it can be destroyed. Arrays and objects
    // pass the releaser on for the values they contain.
    if (!Vessa::detail::lastReference(shared))
        return;
    switch (repr) {
    case Repr::LongString:
        VJsonStringData::destroy(static_cast<VJsonStringData*>(shared));
        break;
    case Repr::Array:
        Vessa::detail::destroyRecord(static_cast<VJsonArrayData*>(shared), releaser);
        break;
    case Repr::Object:
        Vessa::detail::destroyRecord(static_cast<VJsonObjectData*>(shared), releaser);
        break;
    default:
        break;
    }
}

// Returns null for any other kind, so callers can use it as type test and access in one step.
VJsonArrayData* VJsonValue::arrayData() const {
    return repr() == Repr::Array ? static_cast<VJsonArrayData*>(sharedRecord()) : nullptr;
}

VJsonObjectData* VJsonValue::objectData() const {
    return repr() == Repr::Object ? static_cast<VJsonObjectData*>(sharedRecord()) : nullptr;
}

// ---- Reading -----------------------------------------------------------------------------

VJsonValue::Type VJsonValue::type() const {
    switch (repr()) {
    case Repr::Null:
        return Null;
    case Repr::Undefined:
        return Undefined;
    case Repr::Bool:
        return Bool;
    case Repr::Integer:
    case Repr::Double:
        return Double;
    case Repr::ShortString:
    case Repr::LongString:
    case Repr::ChunkString:
        return String;
    case Repr::Array:
        return Array;
    case Repr::Object:
        return Object;
    }
    return Null;
}

bool VJsonValue::toBool(bool defaultValue) const {
    return isBool() ? VJsonBuilder::boolean(*this) : defaultValue;
}

int VJsonValue::toInt(int defaultValue) const {
    // The default makes the trip through 64 bits and comes back unchanged. With a 32-bit int,
    // 3000000000 is out of range and also yields the default.
    const std::int64_t n = toInteger(std::int64_t(defaultValue));
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(n);
}

std::int64_t VJsonValue::toInteger(std::int64_t defaultValue) const {
    if (repr() == Repr::Integer)
        return VJsonBuilder::integer(*this);
    std::int64_t n;
    // n is set only when wholeInt64 succeeds, so 2.5, NaN and 1e300 all give the default.
    if (repr() == Repr::Double && wholeInt64(VJsonBuilder::real(*this), &n))
        return n;
    return defaultValue;
}

double VJsonValue::toDouble(double defaultValue) const {
    if (repr() == Repr::Double)
        return VJsonBuilder::real(*this);
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.0.
    if (repr() == Repr::Integer)
        return static_cast<double>(VJsonBuilder::integer(*this));
    return defaultValue;
}

std::string_view VJsonValue::stringView() const {
    return VJsonBuilder::stringView(*this);
}

VString VJsonValue::toString() const {
    const std::string_view s = stringView();
    return s.empty() ? VString() : VString::fromUtf8(s.data(), static_cast<std::ptrdiff_t>(s.size()));
}

VString VJsonValue::toString(const VString& defaultValue) const {
    // The default stands in only for other kinds; an empty string stays empty.
    return isString() ? toString() : defaultValue;
}

VJsonArray VJsonValue::toArray() const {
    if (repr() != Repr::Array)
        return VJsonArray();
    Vessa::detail::VJsonShared* d = sharedRecord();
    // The array shares this value's record, so nothing is copied, and the added reference is the
    // one it will release.
    d->refs.fetch_add(1, std::memory_order_relaxed);
    return VJsonArray(d);
}

VJsonObject VJsonValue::toObject() const {
    if (repr() != Repr::Object)
        return VJsonObject();
    Vessa::detail::VJsonShared* d = sharedRecord();
    d->refs.fetch_add(1, std::memory_order_relaxed);
    return VJsonObject(d);
}

VVariant VJsonValue::toVariant() const {
    switch (repr()) {
    case Repr::Bool:
        return VVariant(VJsonBuilder::boolean(*this));
    case Repr::Integer:
        return VVariant(VJsonBuilder::integer(*this));
    case Repr::Double:
        return VVariant(VJsonBuilder::real(*this));
    case Repr::ShortString:
    case Repr::LongString:
    case Repr::ChunkString:
        return VVariant(toString());
    // Arrays and objects end up here as well as null and undefined, so their contents do not reach
    // the variant.
    default:
        return VVariant();
    }
}

VJsonValue VJsonValue::operator[](const VString& key) const {
    // Checked first to spare the key conversion when there is nothing to search.
    if (!isObject())
        return VJsonValue(Undefined);
    return (*this)[Vessa::detail::Utf8Key(key.view()).view()];
}

VJsonValue VJsonValue::operator[](const char* key) const {
    return (*this)[std::string_view(key ? key : "")];
}

VJsonValue VJsonValue::operator[](std::string_view utf8Key) const {
    const VJsonObjectData* d = objectData();
    if (!d)
        return VJsonValue(Undefined);
    // Relies on the members being sorted. A missing key and a value that is not an object both
    // give Undefined.
    const std::size_t i = Vessa::detail::lowerBound(*d, utf8Key);
    if (i < d->size() && (*d)[i].keyView() == utf8Key)
        return (*d)[i].value();
    return VJsonValue(Undefined);
}

VJsonValue VJsonValue::operator[](std::ptrdiff_t index) const {
    const VJsonArrayData* d = arrayData();
    // Negative indexes are refused before the cast to an unsigned type; there is no counting from
    // the end.
    if (!d || index < 0 || static_cast<std::size_t>(index) >= d->size())
        return VJsonValue(Undefined);
    return (*d)[static_cast<std::size_t>(index)];
}

bool operator==(const VJsonValue& a, const VJsonValue& b) {
    using Repr = VJsonValue::Repr;
    const Repr ra = a.repr(), rb = b.repr();
    if (a.isDouble() && b.isDouble()) {
        if (ra == Repr::Integer && rb == Repr::Integer)
            return VJsonBuilder::integer(a) == VJsonBuilder::integer(b);
        if (ra == Repr::Double && rb == Repr::Double)
            return VJsonBuilder::real(a) == VJsonBuilder::real(b);
        const std::int64_t n = VJsonBuilder::integer(ra == Repr::Integer ? a : b);
        const double d = VJsonBuilder::real(ra == Repr::Integer ? b : a);
        std::int64_t whole;
        // Mixed numbers are compared as integers to stay exact: 1 equals 1.0, but 9007199254740993
        // differs from 9007199254740992.0, which a comparison as doubles would call equal.
        return wholeInt64(d, &whole) && whole == n;
    }
    // Must come before the representation check, because the same text can be held in different
    // string forms.
    if (a.isString() && b.isString())
        return a.stringView() == b.stringView();
    if (ra != rb)
        return false;
    switch (ra) {
    case Repr::Null:
    case Repr::Undefined:
        return true;
    case Repr::Bool:
        return VJsonBuilder::boolean(a) == VJsonBuilder::boolean(b);
    case Repr::Array: {
        const VJsonArrayData& x = *a.arrayData();
        const VJsonArrayData& y = *b.arrayData();
        // The four-iterator form of std::equal also compares lengths, so a shorter array does not
        // match the start of a longer one.
        return &x == &y || std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    case Repr::Object: {
        const VJsonObjectData& x = *a.objectData();
        const VJsonObjectData& y = *b.objectData();
        if (&x == &y)
            return true;
        if (x.size() != y.size())
            return false;
        // Both records are sorted the same way, so equal objects have equal keys at equal
        // positions and no lookup is needed.
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i].keyView() != y[i].keyView() || !(x[i].value() == y[i].value()))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- Log rendering -----------------------------------------------------------------------

namespace {

// Follows type(), so a value stored as Integer is also logged as "double".
const char* kindName(const VJsonValue& v) {
    switch (v.type()) {
    case VJsonValue::Null:
        return "null";
    case VJsonValue::Bool:
        return "bool";
    case VJsonValue::Double:
        return "double";
    case VJsonValue::String:
        return "string";
    case VJsonValue::Array:
        return "array";
    case VJsonValue::Object:
        return "object";
    case VJsonValue::Undefined:
        return "undefined";
    }
    return "null";
}

} // namespace

VDebug& operator<<(VDebug& debug, const VJsonValue& value) {
    std::string text = "VJsonValue(";
    text += kindName(value);
    // For these two the kind says it all: a null prints as VJsonValue(null), a true as
    // VJsonValue(bool, true).
    if (!value.isNull() && !value.isUndefined()) {
        text += ", ";
        Vessa::detail::writeJson(text, value, false);
    }
    text += ')';
    return debug.writeItem(VString::fromUtf8(text));
}

VDebug& operator<<(VDebug&& debug, const VJsonValue& value) {
    // Inside the function debug is an lvalue, so this reaches the overload above and does not call
    // itself.
    return debug << value;
}
// Stops the build if a larger inline buffer or an extra field makes each value, and so each array
// element, grow.
static_assert(sizeof(VJsonValue) == 16, "a value is two words");
