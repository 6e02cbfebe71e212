// VDir: directories: the current directory, the separator, existence and creation of paths.
// Thread-safety: a value type; the current directory is process-wide state of the C library.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

class VESSA_EXPORT VDir {
public:
    // "." when empty.
    explicit VDir(const VString& path = VString());

    VString path() const { return m_path; }
    VString absolutePath() const;
    // The path of a name inside this directory (an absolute name stays as it is).
    VString filePath(const VString& fileName) const;
    bool exists() const; // a directory exists at the path
    // Creates the directory and every missing parent; true when it exists afterwards. A relative
    // dirPath is taken inside this directory.
    bool mkpath(const VString& dirPath) const;
    bool mkdir(const VString& dirName) const;
    // Removes the directory with everything in it; true when nothing is left at the path.
    bool removeRecursively() const;

    // The absolute path of the process's current directory; empty if it cannot be read.
    static VString currentPath();
    static bool setCurrent(const VString& path);
    // TMPDIR when set, else "/tmp".
    static VString tempPath();
    static VString homePath();
    // The platform's directory separator, "/".
    static VString separator() { return VString(u"/"); }
    static VString nativeSeparator() { return separator(); }
    static char16_t separatorChar() { return u'/'; }
    static VString toNativeSeparators(const VString& path) { return path; }
    static VString fromNativeSeparators(const VString& path) { return path; }

private:
    VString m_path;
};
