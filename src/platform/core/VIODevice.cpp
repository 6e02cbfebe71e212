/*
 * Holds what devices share: the open mode, a position count and an error text. The public read and
 * write check the mode and the arguments, pass the transfer to the derived class's readData and
 * writeData, and advance the count by the result. The byte-array reads are built on the raw read.
 * A derived class that overrides open or close must call the ones here too, or these checks would
 * see the wrong state.
 */
#include <VessaCore/VIODevice.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int64_t ChunkSize = 64 * 1024;

void noOwnMethods(VObject*, VMetaObject::Call, int, void**) {}

} // namespace

const VMetaObject VIODevice::staticMetaObject{"VIODevice", &VObject::staticMetaObject, {}, &noOwnMethods};

const VMetaObject* VIODevice::metaObject() const {
    return dynamicMetaObject() ? dynamicMetaObject() : &staticMetaObject;
}

void* VIODevice::metaCast(const char* className) {
    if (className && std::strcmp(className, staticMetaObject.className()) == 0)
        return this;
    // Each class compares its own name and then asks its base, so a cast succeeds for any class up
    // the chain.
    return VObject::metaCast(className);
}

VIODevice::VIODevice(VObject* parent) : VObject(parent) {}

VIODevice::~VIODevice() = default;

bool VIODevice::open(OpenMode mode) {
    if (isOpen()) {
        m_errorString = VString(u"Device already open");
        return false;
    }
    if (mode & (Append | Truncate))
        mode |= WriteOnly; // appending or truncating is writing
    if ((mode & ReadWrite) == 0) {
        m_errorString = VString(u"Open mode neither reads nor writes");
        return false;
    }
    m_openMode = mode;
    m_pos = 0;
    m_errorString.clear();
    return true;
}

void VIODevice::close() {
    m_openMode = NotOpen;
    m_pos = 0;
}

std::int64_t VIODevice::size() const {
    // A device with a known length overrides this; otherwise atEnd would find any position at or
    // past the end.
    return 0;
}

std::int64_t VIODevice::pos() const {
    return m_pos;
}

bool VIODevice::seek(std::int64_t pos) {
    if (!isOpen() || pos < 0)
        return false;
    // Only the count changes, with no upper limit; a derived class moves the real position itself,
    // as VFile::seek does before calling this.
    m_pos = pos;
    return true;
}

bool VIODevice::atEnd() const {
    return !isOpen() || pos() >= size();
}

std::int64_t VIODevice::read(char* data, std::int64_t maxSize) {
    if (!isOpen() || !isReadable()) {
        m_errorString = VString(isOpen() ? u"Device not open for reading" : u"Device not open");
        return -1;
    }
    if (maxSize < 0 || (maxSize > 0 && !data))
        return -1;
    // Tested after the mode, so a read of no bytes still records an error on a device that cannot
    // be read; readAll relies on that.
    if (maxSize == 0)
        return 0;
    const std::int64_t n = readData(data, maxSize);
    if (n > 0)
        m_pos += n;
    return n;
}

VByteArray VIODevice::read(std::int64_t maxSize) {
    VByteArray result;
    if (maxSize <= 0)
        return result;
    std::int64_t done = 0;
    while (done < maxSize) {
        // Grow by chunks, so that a large maxSize costs no memory the data do not fill.
        const std::int64_t want = std::min(maxSize - done, ChunkSize);
        // For 100000 bytes the first round asks for 65536 and the second for 34464.
        result.resize(done + want);
        const std::int64_t n = read(result.data() + done, want);
        // An error ends the loop like the end of data does: bytes already read are still returned.
        if (n <= 0)
            break;
        done += n;
        // Asking a stream again after a short read could block, so what has arrived is returned.
        if (n < want && isSequential())
            break;
    }
    result.resize(done);
    return result;
}

VByteArray VIODevice::readAll() {
    VByteArray result;
    if (!isOpen() || !isReadable()) {
        read(nullptr, 0); // records why
        return result;
    }
    std::int64_t done = 0;
    std::int64_t chunk = ChunkSize;
    if (!isSequential()) {
        // Known sizes are a hint only: the file may change while it is read.
        const std::int64_t remaining = size() - pos();
        if (remaining > 0)
            chunk = remaining + 1; // the extra byte finds the end in the same pass
    }
    for (;;) {
        // Starts from done, so the part a short read left unfilled is used again.
        result.resize(done + chunk);
        const std::int64_t n = read(result.data() + done, chunk);
        // Unlike the read with a size limit, an error here discards what was read before it.
        if (n < 0)
            return VByteArray();
        // Only 0 ends the loop, not a short read, so on a pipe this goes on until the writers have
        // closed it.
        if (n == 0)
            break;
        done += n;
        chunk = ChunkSize;
    }
    result.resize(done);
    return result;
}

std::int64_t VIODevice::write(const char* data, std::int64_t size) {
    if (!isOpen() || !isWritable()) {
        m_errorString = VString(isOpen() ? u"Device not open for writing" : u"Device not open");
        return -1;
    }
    if (size < 0 || (size > 0 && !data))
        return -1;
    if (size == 0)
        return 0;
    // The derived class's result is returned as it is; a failure leaves the count unmoved.
    const std::int64_t n = writeData(data, size);
    if (n > 0)
        m_pos += n;
    return n;
}
