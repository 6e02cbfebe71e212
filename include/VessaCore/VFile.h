// VFile: a file on local disk as a VIODevice, over POSIX open/read/write/close.
// Thread-safety: an object belongs to one thread at a time; the static helpers may be called
// from any thread.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VIODevice.h>
#include <VessaCore/VString.h>

class VESSA_EXPORT VFile : public VIODevice {
public:
    // ExistsError: opening with NewOnly found something at the name already.
    enum FileError {
        NoError = 0,
        OpenError,
        ReadError,
        WriteError,
        RemoveError,
        ResizeError,
        PositionError,
        ExistsError
    };

    explicit VFile(VObject* parent = nullptr);
    explicit VFile(const VString& name, VObject* parent = nullptr);
    ~VFile() override; // closes the file

    static const VMetaObject staticMetaObject;
    const VMetaObject* metaObject() const override;
    void* metaCast(const char* className) override;

    VString fileName() const { return m_fileName; }
    // Ignored while the file is open.
    void setFileName(const VString& name);

    // ReadOnly opens an existing file. WriteOnly creates the file (not its directories) and
    // truncates it unless Append or ReadOnly is given too; ReadWrite creates without truncating;
    // Truncate and Append do what they say and imply WriteOnly. A directory, or a name holding a NUL
    // character, cannot be opened. The descriptor is close-on-exec. False on failure (see error()).
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override; // an open pipe, socket or character device
    std::int64_t size() const override; // the open file's size, else the size at the name
    std::int64_t pos() const override;
    bool seek(std::int64_t pos) override;
    bool atEnd() const override;
    // Written data reach the kernel with each write; this makes the disk hold them too.
    bool flush();
    bool resize(std::int64_t size);
    int handle() const { return m_fd; } // -1 when closed

    FileError error() const { return m_error; }
    void unsetError();

    // Something other than a directory exists at the name.
    bool exists() const { return exists(m_fileName); }
    static bool exists(const VString& name);
    // Closes the file first; true when the name was removed.
    bool remove();
    static bool remove(const VString& name); // files only, not directories

protected:
    std::int64_t readData(char* data, std::int64_t maxSize) override;
    // Writes everything, resuming after partial writes and interruptions; -1 on failure.
    std::int64_t writeData(const char* data, std::int64_t size) override;

private:
    void fail(FileError error, int errnoValue);
    VString m_fileName;
    int m_fd = -1;
    bool m_sequential = false;
    FileError m_error = NoError;
};
