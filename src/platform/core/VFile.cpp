/*
 * Reads and writes files through a POSIX descriptor, with no buffer of its own. open turns the
 * mode into kernel flags and, once the descriptor proves usable, records the mode in the base
 * class, whose read and write check it before they call readData and writeData here. For seekable
 * files the kernel's offset is the position; pipes and the like use the base's count. Failed
 * system calls on an object leave an error code and its text through fail.
 */
#include <VessaCore/VFile.h>

#include "VFileSystem_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far below the kernel's limit for one call; larger writes loop.
constexpr std::int64_t MaxIoChunk = 1 << 30;

void noOwnMethods(VObject*, VMetaObject::Call, int, void**) {}

VString errnoText(int errnoValue) {
    char buffer[256];
    // The GNU form: returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
    return VString::fromUtf8(text);
}

// Follows symbolic links. When the name cannot be converted st is left as it was, so callers zero
// it first.
bool statPath(const VString& name, struct stat& st) {
    std::string path;
    return Vessa::detail::nativePath(name, path) && ::stat(path.c_str(), &st) == 0;
}

} // namespace

const VMetaObject VFile::staticMetaObject{"VFile", &VIODevice::staticMetaObject, {}, &noOwnMethods};

const VMetaObject* VFile::metaObject() const {
    return dynamicMetaObject() ? dynamicMetaObject() : &staticMetaObject;
}

void* VFile::metaCast(const char* className) {
    if (className && std::strcmp(className, staticMetaObject.className()) == 0)
        return this;
    return VIODevice::metaCast(className);
}

VFile::VFile(VObject* parent) : VIODevice(parent) {}

VFile::VFile(const VString& name, VObject* parent) : VIODevice(parent), m_fileName(name) {}

VFile::~VFile() {
    // The base destructor closes nothing, so the descriptor has to be released here.
    close();
}

void VFile::setFileName(const VString& name) {
    // Ignored while open, so that the name still belongs to the descriptor in use.
    if (!isOpen())
        m_fileName = name;
}

void VFile::fail(FileError error, int errnoValue) {
    m_error = error;
    setErrorString(errnoText(errnoValue));
}

void VFile::unsetError() {
    m_error = NoError;
    setErrorString(VString());
}

bool VFile::open(OpenMode mode) {
    if (isOpen()) {
        m_error = OpenError;
        setErrorString(VString(u"File already open"));
        return false;
    }
    // Appending or truncating is writing.
    if (mode & (Append | Truncate | NewOnly))
        mode |= WriteOnly;
    // ReadWrite serves as the mask of both access bits; flags such as Append must have added
    // WriteOnly before this, or they would be refused below.
    const OpenMode access = mode & ReadWrite;
    if (access == 0) {
        m_error = OpenError;
        setErrorString(VString(u"Open mode neither reads nor writes"));
        return false;
    }
    std::string path;
    if (!Vessa::detail::nativePath(m_fileName, path)) {
        m_error = OpenError;
        setErrorString(
            VString(m_fileName.isEmpty() ? u"No file name specified" : u"File name holds a NUL character"));
        return false;
    }
    int flags = O_CLOEXEC | (access == ReadOnly ? O_RDONLY : access == WriteOnly ? O_WRONLY : O_RDWR);
    if (access & WriteOnly)
        flags |= O_CREAT; // the file, never its directories
    // Plain WriteOnly empties an existing file; ReadWrite and Append keep its contents unless
    // Truncate is given. Append alone thus ends up as O_WRONLY, O_CREAT and O_APPEND.
    if ((mode & Truncate) || (access == WriteOnly && !(mode & Append)))
        flags |= O_TRUNC;
    if (mode & Append)
        flags |= O_APPEND;
    // O_EXCL has a defined meaning only together with O_CREAT, which is set because NewOnly
    // implied WriteOnly above.
    if (mode & NewOnly)
        flags |= O_EXCL;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(errno == EEXIST && (mode & NewOnly) ? ExistsError : OpenError, errno);
        return false;
    }
    struct stat st{};
    // Linux lets a directory be opened for reading and fails only at the read, so it is turned
    // away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // If fstat failed, st is still zero and S_ISDIR is false, so errno is taken. It is saved
        // now because close may overwrite it.
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        fail(OpenError, e);
        return false;
    }
    // The base is opened last, so a failed attempt leaves the object closed. This also sets the
    // base's position to 0 and clears the error text.
    VIODevice::open(mode);
    m_fd = fd;
    // Regular files and block devices can seek; pipes, sockets and terminals are treated as
    // streams.
    m_sequential = !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
    m_error = NoError;
    return true;
}

void VFile::close() {
    if (m_fd >= 0) {
        // Not retried on EINTR: the descriptor is released either way on Linux.
        ::close(m_fd);
        m_fd = -1;
    }
    m_sequential = false;
    VIODevice::close();
}

bool VFile::isSequential() const {
    return isOpen() && m_sequential;
}

// An open file is measured by its descriptor, which stays right even if the name is moved or
// removed; a closed one by its name. Failure gives 0.
std::int64_t VFile::size() const {
    struct stat st{};
    if (m_fd >= 0)
        return ::fstat(m_fd, &st) == 0 ? std::int64_t(st.st_size) : 0;
    return statPath(m_fileName, st) ? std::int64_t(st.st_size) : 0;
}

std::int64_t VFile::pos() const {
    if (m_fd < 0 || m_sequential)
        return VIODevice::pos();
    // The base's count misses the jump to the end that O_APPEND makes at a write: after 5 bytes
    // are appended to a 100-byte file the kernel says 105, the count 5.
    const off_t p = ::lseek(m_fd, 0, SEEK_CUR);
    return p < 0 ? VIODevice::pos() : std::int64_t(p);
}

bool VFile::seek(std::int64_t pos) {
    if (m_fd < 0 || pos < 0 || m_sequential)
        return false;
    if (::lseek(m_fd, off_t(pos), SEEK_SET) < 0) {
        fail(PositionError, errno);
        return false;
    }
    return VIODevice::seek(pos);
}

bool VFile::atEnd() const {
    if (m_fd < 0)
        return true;
    // The end of a stream shows only when a read returns 0, so it cannot be told in advance.
    if (m_sequential)
        return false;
    return pos() >= size();
}

bool VFile::flush() {
    if (m_fd < 0)
        return false;
    // There is no buffer to empty, so this asks the kernel to put the data on the disk. EINVAL
    // comes from descriptors that do not support syncing, such as pipes, and counts as success.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        fail(WriteError, errno);
        return false;
    }
    return true;
}

// Works on an open descriptor or, when closed, by name; the named file must then exist. Growth is
// filled with zeros, and the file position does not move.
bool VFile::resize(std::int64_t size) {
    if (size < 0)
        return false;
    int rc = -1;
    if (m_fd >= 0) {
        rc = ::ftruncate(m_fd, off_t(size));
    } else {
        std::string path;
        if (!Vessa::detail::nativePath(m_fileName, path)) {
            m_error = ResizeError;
            return false;
        }
        rc = ::truncate(path.c_str(), off_t(size));
    }
    if (rc != 0) {
        fail(ResizeError, errno);
        return false;
    }
    return true;
}

// Makes one successful read at most, so the result may be shorter than asked; 0 means the end.
// Only an interrupted call is repeated.
std::int64_t VFile::readData(char* data, std::int64_t maxSize) {
    const std::size_t want = std::size_t(std::min(maxSize, MaxIoChunk));
    for (;;) {
        const ssize_t n = ::read(m_fd, data, want);
        if (n >= 0)
            return std::int64_t(n);
        if (errno != EINTR) {
            fail(ReadError, errno);
            return -1;
        }
    }
}

// Loops over partial writes, so the result is the full size or -1. After -1, some of the bytes may
// already have been written.
std::int64_t VFile::writeData(const char* data, std::int64_t size) {
    std::int64_t done = 0;
    while (done < size) {
        const std::size_t want = std::size_t(std::min(size - done, MaxIoChunk));
        const ssize_t n = ::write(m_fd, data + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing would loop for ever; the kernel says why only for n < 0.
            fail(WriteError, n < 0 ? errno : EIO);
            return -1;
        }
        done += n;
    }
    return done;
}

bool VFile::exists(const VString& name) {
    struct stat st{};
    // A directory does not count, nor does a symbolic link whose target is missing.
    return statPath(name, st) && !S_ISDIR(st.st_mode);
}

bool VFile::remove() {
    // Closing comes first, so the object ends up closed even when the removal fails.
    close();
    std::string path;
    if (!Vessa::detail::nativePath(m_fileName, path)) {
        m_error = RemoveError;
        setErrorString(VString(u"No file name specified"));
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        fail(RemoveError, errno);
        return false;
    }
    m_error = NoError;
    return true;
}

// Works without an object, so the caller learns only success or failure.
bool VFile::remove(const VString& name) {
    std::string path;
    return Vessa::detail::nativePath(name, path) && ::unlink(path.c_str()) == 0;
}
