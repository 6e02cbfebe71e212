/*
 * Answers questions about a path either by asking the kernel at each call or by working on its
 * text. The first kind goes through statOf or accessible and gives false or 0 when the path is
 * empty or cannot be looked up. The second cuts at slashes, and needs the system only for the
 * working directory that a relative path is joined to.
 */
#include <VessaCore/VDir.h>
#include <VessaCore/VFileInfo.h>

#include "VFileSystem_p.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat follows symbolic links, so the answers describe the target, and a dangling link does not
// exist.
bool statOf(const VString& name, struct stat& st) {
    std::string path;
    return Vessa::detail::nativePath(name, path) && ::stat(path.c_str(), &st) == 0;
}

// access checks against the real user and group, not the effective ones.
bool accessible(const VString& name, int mode) {
    std::string path;
    return Vessa::detail::nativePath(name, path) && ::access(path.c_str(), mode) == 0;
}

// Removes "." and empty components and resolves ".." by dropping the component before it (never
// above the root); the result starts with "/" and has no "/" at the end, unless it is the root.
VString cleanAbsolute(const VString& absolute) {
    // "/a/./b//../c" keeps a and b, drops b at "..", then adds c, giving "/a/c". This is text
    // work: symbolic links are not looked up.
    VStringList kept;
    for (const VString& part : absolute.split(u'/', Vessa::SkipEmptyParts)) {
        if (part == VString(u"."))
            continue;
        if (part == VString(u"..")) {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    return VString(u"/") + kept.join(VString(u"/"));
}

} // namespace

bool VFileInfo::exists() const {
    struct stat st{};
    return statOf(m_path, st);
}

bool VFileInfo::isFile() const {
    struct stat st{};
    return statOf(m_path, st) && S_ISREG(st.st_mode);
}

bool VFileInfo::isDir() const {
    struct stat st{};
    return statOf(m_path, st) && S_ISDIR(st.st_mode);
}

bool VFileInfo::isReadable() const {
    return accessible(m_path, R_OK);
}

bool VFileInfo::isWritable() const {
    return accessible(m_path, W_OK);
}

bool VFileInfo::isAbsolute() const {
    return m_path.startsWith(VString(u"/"));
}

std::int64_t VFileInfo::size() const {
    struct stat st{};
    return statOf(m_path, st) ? std::int64_t(st.st_size) : 0;
}

VString VFileInfo::fileName() const {
    const std::ptrdiff_t slash = m_path.lastIndexOf(u'/');
    // Text after the last slash, so "a/b/" gives an empty name.
    return slash < 0 ? m_path : m_path.mid(slash + 1);
}

VString VFileInfo::path() const {
    const std::ptrdiff_t slash = m_path.lastIndexOf(u'/');
    if (slash < 0)
        return VString(u".");
    // Cutting "/b" at slash 0 would leave nothing instead of the root.
    if (slash == 0)
        return VString(u"/");
    return m_path.left(slash);
}

VString VFileInfo::absoluteFilePath() const {
    // An empty path stays empty rather than turning into the working directory.
    if (m_path.isEmpty())
        return VString();
    if (isAbsolute())
        return cleanAbsolute(m_path);
    return cleanAbsolute(VDir::currentPath() + u'/' + m_path);
}

VString VFileInfo::absolutePath() const {
    const VString absolute = absoluteFilePath();
    if (absolute.isEmpty())
        return absolute;
    const std::ptrdiff_t slash = absolute.lastIndexOf(u'/');
    // Both "/b" and "/" have their last slash at 0, so the root is its own parent.
    return slash <= 0 ? VString(u"/") : absolute.left(slash);
}
