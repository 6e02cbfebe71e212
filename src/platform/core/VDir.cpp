/*
 * Holds a directory as a path string and no handle, so an object may name a directory that does
 * not exist and each query asks the file system anew. Names given to a member are joined to the
 * stored path by filePath, then turned into bytes by nativePath before a system call. The
 * remaining functions use process-wide state: the working directory and environment variables.
 */
#include <VessaCore/VDir.h>
#include <VessaCore/VFileInfo.h>

#include "VFileSystem_p.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

VDir::VDir(const VString& path) : m_path(path.isEmpty() ? VString(u".") : path) {}

VString VDir::absolutePath() const {
    return VFileInfo(m_path).absoluteFilePath();
}

VString VDir::filePath(const VString& fileName) const {
    if (fileName.startsWith(VString(u"/")))
        return fileName;
    if (m_path.endsWith(VString(u"/")))
        return m_path + fileName;
    return m_path + u'/' + fileName;
}

bool VDir::exists() const {
    return VFileInfo(m_path).isDir();
}

bool VDir::mkpath(const VString& dirPath) const {
    std::string path;
    if (!Vessa::detail::nativePath(filePath(dirPath), path))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Judged by what is there afterwards: create_directories also returns false for a directory
    // that already existed, which counts as success here.
    return std::filesystem::is_directory(path, ec);
}

// Makes one level only, so a missing parent or an existing name gives false.
bool VDir::mkdir(const VString& dirName) const {
    std::string path;
    return Vessa::detail::nativePath(filePath(dirName), path) && ::mkdir(path.c_str(), 0777) == 0;
}

bool VDir::removeRecursively() const {
    std::string path;
    if (!Vessa::detail::nativePath(m_path, path))
        return false;
    std::error_code ec;
    // remove_all takes a symbolic link away without following it.
    std::filesystem::remove_all(path, ec);
    // symlink_status does not follow links either. A path that was never there counts as removed.
    return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

VString VDir::currentPath() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return VString::fromUtf8(buffer.c_str());
        // ERANGE means the buffer was too small; it doubles from 256 bytes up to a last try with 2
        // MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return VString();
        buffer.resize(buffer.size() * 2);
    }
}

bool VDir::setCurrent(const VString& path) {
    std::string native;
    return Vessa::detail::nativePath(path, native) && ::chdir(native.c_str()) == 0;
}

VString VDir::tempPath() {
    const char* tmp = std::getenv("TMPDIR");
    VString path = tmp && *tmp ? VString::fromUtf8(tmp) : VString(u"/tmp");
    // "/tmp/" becomes "/tmp", while the size test keeps a lone "/".
    while (path.size() > 1 && path.endsWith(VString(u"/")))
        path.chop(1);
    return path;
}

VString VDir::homePath() {
    const char* home = std::getenv("HOME");
    return home && *home ? VString::fromUtf8(home) : VString(u"/");
}
