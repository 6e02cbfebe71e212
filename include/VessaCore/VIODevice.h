// VIODevice: the base of byte devices (files, bodies) that are opened, read, written and closed.
// Subclasses supply readData/writeData; the base checks the open mode and keeps the error text.
// Thread-safety: a device belongs to one thread at a time.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VString.h>

#include <cstdint>

class VESSA_EXPORT VIODevice : public VObject {
public:
    // NewOnly creates the file and fails when anything (a file, a directory, a link) is already at
    // the name, atomically; it implies WriteOnly, as Append and Truncate do.
    enum OpenModeFlag {
        NotOpen = 0,
        ReadOnly = 1,
        WriteOnly = 2,
        ReadWrite = 3,
        Append = 4,
        Truncate = 8,
        NewOnly = 16
    };
    using OpenMode = int;

    explicit VIODevice(VObject* parent = nullptr);
    ~VIODevice() override;
    VIODevice(const VIODevice&) = delete;
    VIODevice& operator=(const VIODevice&) = delete;

    static const VMetaObject staticMetaObject;
    const VMetaObject* metaObject() const override;
    void* metaCast(const char* className) override;

    // The base records the mode and clears the error; false when already open or the mode
    // neither reads nor writes.
    virtual bool open(OpenMode mode);
    virtual void close();
    bool isOpen() const { return m_openMode != NotOpen; }
    OpenMode openMode() const { return m_openMode; }
    bool isReadable() const { return (m_openMode & ReadOnly) != 0; }
    bool isWritable() const { return (m_openMode & WriteOnly) != 0; }
    // Sequential devices have no size or position to seek to.
    virtual bool isSequential() const { return false; }

    // Bytes in the device (0 in the base); the position, counted by the base from reads,
    // writes and seeks.
    virtual std::int64_t size() const;
    virtual std::int64_t pos() const;
    // False for a negative position or a closed device.
    virtual bool seek(std::int64_t pos);
    virtual bool atEnd() const;

    // The number of bytes read (0 at the end), or -1 when the device is not readable or fails.
    std::int64_t read(char* data, std::int64_t maxSize);
    // Up to maxSize bytes; empty at the end or on failure.
    VByteArray read(std::int64_t maxSize);
    // Everything from the position to the end; empty on failure (see errorString()).
    VByteArray readAll();
    // The number of bytes written: all of them, or -1 when the device is not writable or fails.
    std::int64_t write(const char* data, std::int64_t size);
    std::int64_t write(const VByteArray& data) { return write(data.constData(), data.size()); }

    // The last failure's description; empty when none happened since open.
    VString errorString() const { return m_errorString; }

protected:
    // -1 on failure; 0 at the end.
    virtual std::int64_t readData(char* data, std::int64_t maxSize) = 0;
    // The number of bytes written, or -1 on failure.
    virtual std::int64_t writeData(const char* data, std::int64_t size) = 0;
    void setOpenMode(OpenMode mode) { m_openMode = mode; }
    void setErrorString(const VString& text) { m_errorString = text; }

private:
    OpenMode m_openMode = NotOpen;
    std::int64_t m_pos = 0;
    VString m_errorString;
};
