// VFormDataBuilder: collects the named fields of an HTML-style form (byte-array or device bodies,
// file names, MIME types) and builds the multipart/form-data body for them.
// Thread-safety: a builder is used in one thread; the devices it refers to belong to that thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VIODevice.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VHttpMultiPart.h>

#include <cstddef>

class VESSA_EXPORT VFormDataBuilder {
public:
    // A handle to one part of the builder that made it; valid while that builder lives.
    class VESSA_EXPORT PartBuilder {
    public:
        // The part's body with an optional file name (sent as filename) and MIME type (sent as the
        // part's Content-Type; a type holding CR or LF is not sent). An empty name or type is left
        // out.
        PartBuilder& setBody(const VByteArray& body, VAnyStringView fileName = VAnyStringView(),
                             VAnyStringView mimeType = VAnyStringView());
        // As setBody, with a device read when the request is sent; the device is not owned.
        PartBuilder& setBodyDevice(VIODevice* device, VAnyStringView fileName = VAnyStringView(),
                                   VAnyStringView mimeType = VAnyStringView());
        // An extra header field for the part; false when the name or value is invalid.
        bool setHeader(VAnyStringView name, VAnyStringView value);

    private:
        friend class VFormDataBuilder;
        PartBuilder(VFormDataBuilder* builder, std::size_t index) : m_builder(builder), m_index(index) {}
        VFormDataBuilder* m_builder;
        std::size_t m_index;
    };

    VFormDataBuilder() = default;

    // Adds a part named `name` (an empty body until set); parts keep the order they were added in.
    PartBuilder part(VAnyStringView name);
    std::ptrdiff_t partCount() const { return static_cast<std::ptrdiff_t>(m_parts.size()); }

    // A new multipart/form-data body holding the parts; the caller owns it (or `parent` does).
    // Devices are not re-parented.
    VHttpMultiPart* buildMultiPart(VObject* parent = nullptr) const;

private:
    struct Entry {
        VByteArray name;     // UTF-8
        VByteArray fileName; // UTF-8
        VByteArray mimeType;
        VHttpHeaders extraHeaders;
        VByteArray body;
        VPointer<VIODevice> device;
        bool hasDevice = false;
    };
    VList<Entry> m_parts;
};
