/*
 * Collects the parts of a form by name and turns them into a multipart body. part() adds an entry
 * and returns a handle made of the builder's address and the entry's index; the handle's setters
 * write into that entry. buildMultiPart() copies the entries, in the order they were added, into a
 * new VHttpMultiPart and leaves the builder as it was.
 */
#include <VessaNetwork/VFormDataBuilder.h>

VFormDataBuilder::PartBuilder VFormDataBuilder::part(VAnyStringView name) {
    Entry entry;
    entry.name = name.toUtf8();
    m_parts.push_back(std::move(entry));
    // An index stays right when a later part() makes m_parts grow and move its entries; a
    // reference would not. The handle must not outlive the builder.
    return PartBuilder(this, m_parts.size() - 1);
}

VFormDataBuilder::PartBuilder& VFormDataBuilder::PartBuilder::setBody(const VByteArray& body,
                                                                      VAnyStringView fileName,
                                                                      VAnyStringView mimeType) {
    Entry& entry = m_builder->m_parts[m_index];
    entry.body = body;
    // Bytes and device exclude each other: the last of the two setters called wins.
    entry.device = nullptr;
    entry.hasDevice = false;
    entry.fileName = fileName.toUtf8();
    entry.mimeType = mimeType.toUtf8();
    return *this;
}

VFormDataBuilder::PartBuilder& VFormDataBuilder::PartBuilder::setBodyDevice(VIODevice* device,
                                                                            VAnyStringView fileName,
                                                                            VAnyStringView mimeType) {
    Entry& entry = m_builder->m_parts[m_index];
    entry.body.clear();
    entry.device = device;
    entry.hasDevice = true;
    entry.fileName = fileName.toUtf8();
    entry.mimeType = mimeType.toUtf8();
    return *this;
}

bool VFormDataBuilder::PartBuilder::setHeader(VAnyStringView name, VAnyStringView value) {
    return m_builder->m_parts[m_index].extraHeaders.replaceOrAppend(name, value);
}

VHttpMultiPart* VFormDataBuilder::buildMultiPart(VObject* parent) const {
    auto* multiPart = new VHttpMultiPart(parent);
    for (const Entry& entry : m_parts) {
        VHttpPart part;
        part.setRawHeader("content-disposition", VHttpPart::formDataDisposition(entry.name, entry.fileName));
        // A type that cannot stand in a header is left out rather than sent half.
        if (!entry.mimeType.isEmpty())
            part.setRawHeader("content-type", entry.mimeType);
        const VHttpHeaders& extra = entry.extraHeaders;
        for (std::ptrdiff_t i = 0; i < extra.size(); ++i)
            part.setRawHeader(extra.nameAt(i), extra.valueAt(i));
        // The flag decides, not the pointer: a null device still makes a device part, not an empty
        // body.
        if (entry.hasDevice)
            part.setBodyDevice(entry.device.data());
        else
            part.setBody(entry.body);
        multiPart->append(part);
    }
    return multiPart;
}
