// VFileInfo: what the file system reports about one path (existence, kind, access, names).
// Thread-safety: a value type; every query asks the file system afresh, so results may change
// between calls when other processes change the file.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <cstdint>

class VESSA_EXPORT VFileInfo {
public:
    VFileInfo() = default;
    explicit VFileInfo(const VString& path) : m_path(path) {}
    void setFile(const VString& path) { m_path = path; }

    // Symbolic links are followed. A path holding a NUL character names nothing.
    bool exists() const;
    bool isFile() const; // a regular file
    bool isDir() const;
    bool isReadable() const; // the calling process may read it (access(R_OK))
    bool isWritable() const;
    bool isRelative() const { return !isAbsolute(); }
    bool isAbsolute() const;
    std::int64_t size() const; // 0 when there is nothing to measure

    // The path as given.
    VString filePath() const { return m_path; }
    // The last component without its directories; empty when the path ends with "/".
    VString fileName() const;
    // The directory part without the file name ("." when there is none).
    VString path() const;
    // Absolute, with "." and ".." components and repeated separators removed lexically
    // (symbolic links are not resolved). Empty for an empty path.
    VString absoluteFilePath() const;
    VString absolutePath() const; // the directory part of absoluteFilePath()

private:
    VString m_path;
};
