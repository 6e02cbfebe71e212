// VJsonDocument: a JSON text's top-level object or array, parsed from UTF-8 and rendered back in
// compact or indented form. VJsonParseError reports why and where a text did not parse.
// Thread-safety: a value type; distinct documents may be used, parsed and rendered from any
// thread at once.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VString.h>

#include <cstddef>

struct VESSA_EXPORT VJsonParseError {
    enum ParseError {
        NoError = 0,
        // Nothing but white space.
        EmptyDocument,
        // The text ends inside a value (an object, array, string or literal was not finished).
        UnexpectedEnd,
        // Something other than a value where a value must be.
        IllegalValue,
        IllegalNumber,
        // A number beyond the range of a double (e.g. 1e400).
        NumberOutOfRange,
        IllegalEscapeSequence,
        // A control character (below U+0020) written into a string without an escape.
        UnescapedControlCharacter,
        // Bytes that are not well-formed UTF-8.
        IllegalUtf8,
        // ":" expected after a member name.
        MissingNameSeparator,
        // "," or the closing bracket expected.
        MissingValueSeparator,
        // A member name must be a string.
        MissingMemberName,
        // Content after the top-level value.
        GarbageAtEnd,
        // Arrays and objects nested deeper than VJsonDocument::MaximumDepth.
        DeepNesting,
        // The top-level value is a string, number, bool or null: a document holds an object or
        // an array.
        TopLevelScalar,
        // The text is too large for the parser, or memory ran out.
        DocumentTooLarge,
    };

    ParseError error = NoError;
    // Byte offset of the fault in the text (best effort: where it was detected).
    std::ptrdiff_t offset = 0;

    // An English description of the error, e.g. "unexpected end of text".
    VString errorString() const;
};

class VESSA_EXPORT VJsonDocument {
public:
    enum JsonFormat { Indented, Compact };
    // Levels of arrays and objects a parsed text may nest (the top-level value is level 1).
    static constexpr int MaximumDepth = 512;

    // A null document: neither object nor array; it renders as empty bytes.
    VJsonDocument() = default;
    explicit VJsonDocument(const VJsonObject& object) : m_root(object) {}
    explicit VJsonDocument(const VJsonArray& array) : m_root(array) {}

    // Parses UTF-8 JSON text (RFC 8259) holding an object or an array. Duplicate member names:
    // the last one wins. Integers beyond 64 bits are kept as the nearest double, numbers too small
    // for a double read as zero, and an escaped lone surrogate reads as U+FFFD. On failure the
    // result is a null document and *error tells why and where; on success *error is NoError.
    // The parsed values are stored in blocks of up to 64 KiB: a part of the document that is kept
    // after the rest is dropped keeps its block alive. A thread keeps up to 16 MiB of the blocks
    // of dropped documents for the documents it parses next.
    static VJsonDocument fromJson(const VByteArray& json, VJsonParseError* error = nullptr);

    // Compact: no white space at all. Indented: four spaces per level, one member or element per
    // line, a space after each ":", and a final line break. Strings are escaped as RFC 8259 asks
    // (quote, backslash and control characters), other characters are written as UTF-8; numbers
    // held as integers are exact, doubles take the shortest text that reads back the same, and
    // non-finite doubles are written as null. Undefined array elements are written as null.
    VByteArray toJson(JsonFormat format = Indented) const;

    bool isNull() const { return !m_root.isObject() && !m_root.isArray(); }
    // Null, or an empty object or array.
    bool isEmpty() const;
    bool isObject() const { return m_root.isObject(); }
    bool isArray() const { return m_root.isArray(); }
    // The object or array held (shared, no copy), else an empty one.
    VJsonObject object() const { return m_root.toObject(); }
    VJsonArray array() const { return m_root.toArray(); }
    void setObject(const VJsonObject& object) { m_root = VJsonValue(object); }
    void setArray(const VJsonArray& array) { m_root = VJsonValue(array); }

    friend bool operator==(const VJsonDocument& a, const VJsonDocument& b) { return a.m_root == b.m_root; }

private:
    VJsonValue m_root;
};

// Log rendering: VJsonDocument({"a":1}).
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VJsonDocument& document);
VESSA_EXPORT VDebug& operator<<(VDebug&& debug, const VJsonDocument& document);
