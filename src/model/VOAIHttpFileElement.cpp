// The file element: a shared record with copy on write, and whole-file reading and writing.
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <VessaCore/VFile.h>
#include <VessaCore/VFileInfo.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VLog.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include "internal/VOAISharedRecord.h"

namespace VessaOpenApiCommon {

class VOAIHttpFileElementPrivate {
public:
    VOAIHttpFileElementPrivate() = default;
    explicit VOAIHttpFileElementPrivate(const VString& localFilename) : localFilename(localFilename) {}
    VOAIHttpFileElementPrivate(const VOAIHttpFileElementPrivate& other)
        : variableName(other.variableName), localFilename(other.localFilename), mimeType(other.mimeType),
          isTemporary(other.isTemporary) {}
    VOAIHttpFileElementPrivate& operator=(const VOAIHttpFileElementPrivate&) = delete;

    ~VOAIHttpFileElementPrivate() {
        // The outcome is of no use to anyone at this point, so it is not reported.
        if (isTemporary && !localFilename.isEmpty() && VFile::exists(localFilename))
            VFile::remove(localFilename);
    }

    std::atomic<std::int32_t> ref{1};
    VString variableName;
    VString localFilename;
    VString mimeType;
    bool isTemporary = false;
};

VOAIHttpFileElement::VOAIHttpFileElement() : d(new VOAIHttpFileElementPrivate) {}

VOAIHttpFileElement::VOAIHttpFileElement(const VString& localFilename)
    : d(new VOAIHttpFileElementPrivate(localFilename)) {}

VOAIHttpFileElement::VOAIHttpFileElement(const VOAIHttpFileElement& other) noexcept : d(other.d) {
    detail::retainRecord(d);
}

VOAIHttpFileElement::VOAIHttpFileElement(VOAIHttpFileElement&& other) noexcept : d(other.d) {
    other.d = nullptr;
}

VOAIHttpFileElement& VOAIHttpFileElement::operator=(const VOAIHttpFileElement& other) noexcept {
    detail::assignRecord(d, other.d);
    return *this;
}

VOAIHttpFileElement& VOAIHttpFileElement::operator=(VOAIHttpFileElement&& other) noexcept {
    swap(other);
    return *this;
}

VOAIHttpFileElement::~VOAIHttpFileElement() {
    detail::releaseRecord(d);
}

void VOAIHttpFileElement::swap(VOAIHttpFileElement& other) noexcept {
    std::swap(d, other.d);
}

void VOAIHttpFileElement::detach() {
    detail::detachRecord(d);
}

VString VOAIHttpFileElement::variableName() const {
    return d ? d->variableName : VString();
}

VString VOAIHttpFileElement::filename() const {
    return d ? d->localFilename : VString();
}

VString VOAIHttpFileElement::mimeType() const {
    return d ? d->mimeType : VString();
}

VString VOAIHttpFileElement::requestFilename() const {
    return VFileInfo(filename()).fileName();
}

bool VOAIHttpFileElement::isTemporary() const {
    return d && d->isTemporary;
}

bool VOAIHttpFileElement::isSet() const {
    return d && !d->localFilename.isEmpty();
}

void VOAIHttpFileElement::setVariableName(const VString& name) {
    detach();
    d->variableName = name;
}

void VOAIHttpFileElement::setMimeType(const VString& mime) {
    detach();
    d->mimeType = mime;
}

void VOAIHttpFileElement::setTemporary(bool temporary) {
    detach();
    d->isTemporary = temporary;
}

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
    if (written != data.size()) {
        vDebug() << "Failed to write data to the file" << name;
        return false;
    }
    return true;
}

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

bool VOAIHttpFileElement::fromJsonValue(const VJsonValue& value) {
    const VJsonObject object = value.isObject() ? value.toObject() : VJsonObject();
    return saveToLocalFile(VJsonDocument(object).toJson(VJsonDocument::Compact));
}

VString VOAIHttpFileElement::asJson() const {
    return VString::fromUtf8(loadFromLocalFile());
}

VJsonValue VOAIHttpFileElement::asJsonValue() const {
    const VJsonDocument document = VJsonDocument::fromJson(loadFromLocalFile());
    return VJsonValue(document.isObject() ? document.object() : VJsonObject());
}

bool comparesEqual(const VOAIHttpFileElement& a, const VOAIHttpFileElement& b) {
    if (a.d == b.d)
        return true;
    return a.variableName() == b.variableName() && a.filename() == b.filename() &&
           a.mimeType() == b.mimeType() && a.isTemporary() == b.isTemporary();
}

} // namespace VessaOpenApiCommon
