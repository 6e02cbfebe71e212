// The file element: a shared record with copy on write, and whole-file reading and writing.
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <VessaCore/VFile.h>
#include <VessaCore/VFileInfo.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VLog.h>

#include <cstdint>
#include <utility>

namespace VessaOpenApiCommon {

// The record that copies of an element share. It ties the file on disk to its own lifetime when
// `isTemporary` is set.
class VOAIHttpFileElementPrivate : public VSharedData {
public:
    VOAIHttpFileElementPrivate() = default;
    explicit VOAIHttpFileElementPrivate(const VString& localFilename) : localFilename(localFilename) {}
    VOAIHttpFileElementPrivate(const VOAIHttpFileElementPrivate&) = default;
    VOAIHttpFileElementPrivate& operator=(const VOAIHttpFileElementPrivate&) = delete;

    // Runs when the last element sharing the record lets go, so destroying one of several sharing
    // copies leaves the file in place. A record without the flag or without a name never touches
    // the disk.
    ~VOAIHttpFileElementPrivate() {
        // The outcome is of no use to anyone at this point, so it is not reported.
        if (isTemporary && !localFilename.isEmpty() && VFile::exists(localFilename))
            VFile::remove(localFilename);
    }

    VString variableName;
    VString localFilename;
    VString mimeType;
    bool isTemporary = false;
};

VOAIHttpFileElement::VOAIHttpFileElement() : d(new VOAIHttpFileElementPrivate) {}

VOAIHttpFileElement::VOAIHttpFileElement(const VString& localFilename)
    : d(new VOAIHttpFileElementPrivate(localFilename)) {}

VOAIHttpFileElement::VOAIHttpFileElement(const VOAIHttpFileElement& other) noexcept = default;

VOAIHttpFileElement::VOAIHttpFileElement(VOAIHttpFileElement&& other) noexcept = default;

VOAIHttpFileElement& VOAIHttpFileElement::operator=(const VOAIHttpFileElement& other) noexcept = default;

// Swaps instead of releasing: the record held here passes to `other` and lives on until that is
// destroyed or assigned, and a temporary file of that record stays as long. Moving an element onto
// itself changes nothing.
VOAIHttpFileElement& VOAIHttpFileElement::operator=(VOAIHttpFileElement&& other) noexcept {
    swap(other);
    return *this;
}

VOAIHttpFileElement::~VOAIHttpFileElement() = default;

void VOAIHttpFileElement::swap(VOAIHttpFileElement& other) noexcept {
    d.swap(other.d);
}

VString VOAIHttpFileElement::variableName() const {
    return d.read().variableName;
}

VString VOAIHttpFileElement::filename() const {
    return d.read().localFilename;
}

VString VOAIHttpFileElement::mimeType() const {
    return d.read().mimeType;
}

VString VOAIHttpFileElement::requestFilename() const {
    return VFileInfo(filename()).fileName();
}

bool VOAIHttpFileElement::isTemporary() const {
    return d.read().isTemporary;
}

// Tells only that a filename was given, not that the file exists.
bool VOAIHttpFileElement::isSet() const {
    return !d.read().localFilename.isEmpty();
}

// The setters go through `write()`, which gives this element a record of its own first if others
// share it, so the other copies keep their values.
void VOAIHttpFileElement::setVariableName(const VString& name) {
    d.write().variableName = name;
}

void VOAIHttpFileElement::setMimeType(const VString& mime) {
    d.write().mimeType = mime;
}

void VOAIHttpFileElement::setTemporary(bool temporary) {
    d.write().isTemporary = temporary;
}

// Replaces the whole content of the named file. Opening truncates it, so the former content is
// gone even if the write then fails, and a short write leaves the partial file in place.
bool VOAIHttpFileElement::saveToLocalFile(const VByteArray& data) {
    const VString name = filename();
    if (name.isEmpty()) {
        vDebug() << "Local filename is empty, skipping save.";
        return false;
    }
    VFile file(name);
    if (!file.open(VIODevice::WriteOnly | VIODevice::Truncate)) {
        vDebug() << "Failed to create the file" << name;
        return false;
    }
    const std::int64_t written = file.write(data);
    file.close();
    // A count other than the full size is a failure, whether the write stopped early or reported
    // an error.
    if (written != data.size()) {
        vDebug() << "Failed to write data to the file" << name;
        return false;
    }
    return true;
}

// An empty result can mean no filename, a file that is missing or cannot be opened, or a file that
// is empty; only the debug log tells them apart.
VByteArray VOAIHttpFileElement::loadFromLocalFile() const {
    const VString name = filename();
    if (name.isEmpty()) {
        vDebug() << "Local filename is empty, skipping reading.";
        return {};
    }
    VFile file(name);
    if (!VFile::exists(name) || !file.open(VIODevice::ReadOnly)) {
        vDebug("Failed to open the file %s", name.toLocal8Bit().constData());
        return {};
    }
    VByteArray content = file.readAll();
    file.close();
    return content;
}

bool VOAIHttpFileElement::fromStringValue(const VString& text) {
    return saveToLocalFile(text.toUtf8());
}

// Only objects are stored as they are; another kind of value becomes an empty object. The number
// 5, for example, replaces the file's content with {} and still returns true if the write
// succeeds.
bool VOAIHttpFileElement::fromJsonValue(const VJsonValue& value) {
    const VJsonObject object = value.isObject() ? value.toObject() : VJsonObject();
    return saveToLocalFile(VJsonDocument(object).toJson(VJsonDocument::Compact));
}

VString VOAIHttpFileElement::asJson() const {
    return VString::fromUtf8(loadFromLocalFile());
}

// The counterpart of `fromJsonValue`: always an object, and an empty one when the file cannot be
// read or holds something else, such as an array.
VJsonValue VOAIHttpFileElement::asJsonValue() const {
    const VJsonDocument document = VJsonDocument::fromJson(loadFromLocalFile());
    return VJsonValue(document.isObject() ? document.object() : VJsonObject());
}

// Elements sharing a record are equal without a look at the fields. Otherwise the four fields
// decide and the files' contents are not read, so two names for identical files compare unequal.
bool comparesEqual(const VOAIHttpFileElement& a, const VOAIHttpFileElement& b) {
    if (a.d.get() == b.d.get())
        return true;
    return a.variableName() == b.variableName() && a.filename() == b.filename() &&
           a.mimeType() == b.mimeType() && a.isTemporary() == b.isTemporary();
}

} // namespace VessaOpenApiCommon
