// VOAIHttpFileElement: one file taking part in an HTTP exchange, a local file sent as a part of a
// multipart body or a downloaded body saved to disk, and the conversions that read it as text or JSON.
// Thread-safety: a value type; copies share one record with an atomic count, so copies may be made
// and destroyed in any thread. One element, and the file it names, must not be used from two threads
// at once.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VSharedRecord.h>
#include <VessaCore/VString.h>
#include <VessaOpenApiCommon/VOAIExport.h>

namespace VessaOpenApiCommon {

class VOAIHttpFileElementPrivate;

class VOAI_EXPORT VOAIHttpFileElement {
public:
    VOAIHttpFileElement();
    // The local file name is set here only; nothing checks the file.
    explicit VOAIHttpFileElement(const VString& localFilename);
    // Shares the record of `other`.
    VOAIHttpFileElement(const VOAIHttpFileElement& other) noexcept;
    // Leaves `other` without a record: it may then only be assigned to or destroyed (reading it
    // gives the values of a default-constructed element).
    VOAIHttpFileElement(VOAIHttpFileElement&& other) noexcept;
    VOAIHttpFileElement& operator=(const VOAIHttpFileElement& other) noexcept;
    // Exchanges the records; the target's former record goes with `other`.
    VOAIHttpFileElement& operator=(VOAIHttpFileElement&& other) noexcept;
    // The last element sharing a record of a temporary file removes that file.
    ~VOAIHttpFileElement();

    void swap(VOAIHttpFileElement& other) noexcept;

    VString variableName() const;
    VString filename() const; // the local file name
    VString mimeType() const;
    // The local file name without its directory part (empty when it ends with a separator).
    VString requestFilename() const;
    bool isTemporary() const;
    // True when the local file name is not empty.
    bool isSet() const;

    // Each setter first gives the element a record of its own.
    void setVariableName(const VString& name);
    void setMimeType(const VString& mime);
    // A temporary file is removed with the last element sharing the record.
    void setTemporary(bool temporary);

    // Replaces the file's content with `data` (the file is created, its directories are not).
    // False, after a debug message, when the local file name is empty, the file cannot be opened
    // for writing, or not all of the data was written. The element never changes.
    bool saveToLocalFile(const VByteArray& data);
    // The whole content; empty, after a debug message, when the local file name is empty or the
    // file is missing or unreadable.
    VByteArray loadFromLocalFile() const;

    // Saves the UTF-8 encoding of `text`; as saveToLocalFile.
    bool fromStringValue(const VString& text);
    // Saves the compact JSON text of the object held by `value` ("{}" for any other value); as
    // saveToLocalFile.
    bool fromJsonValue(const VJsonValue& value);
    // The content decoded as UTF-8.
    VString asJson() const;
    // The content parsed as a JSON object; an empty object when it is not one.
    VJsonValue asJsonValue() const;

private:
    friend VOAI_EXPORT bool comparesEqual(const VOAIHttpFileElement& a, const VOAIHttpFileElement& b);
    VSharedRecord<VOAIHttpFileElementPrivate> d;
};

// Equal when the variable names, local file names and MIME types (exactly, letter case included)
// and the temporary flags are equal. File contents are not compared.
VOAI_EXPORT bool comparesEqual(const VOAIHttpFileElement& a, const VOAIHttpFileElement& b);

inline bool operator==(const VOAIHttpFileElement& a, const VOAIHttpFileElement& b) {
    return comparesEqual(a, b);
}
inline bool operator!=(const VOAIHttpFileElement& a, const VOAIHttpFileElement& b) {
    return !comparesEqual(a, b);
}

inline void swap(VOAIHttpFileElement& a, VOAIHttpFileElement& b) noexcept {
    a.swap(b);
}

} // namespace VessaOpenApiCommon
