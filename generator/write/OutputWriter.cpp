/*
 * Brings an output folder in line with a list of generated files. Each file passes a path check, a
 * folder check and a comparison with the disk before it is replaced. Then files named in the
 * previous manifest but absent from this run are removed, and the new manifest is written last,
 * only if every file succeeded. The old manifest must be read before that final step, since the
 * new one takes its place.
 */
#include "write/OutputWriter.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace VessaOpenApiGen {

namespace {

namespace fs = std::filesystem;

// A path of plain names: letters, digits, "_", "-" and "." (not "." or ".." alone), "/" between.
bool isPlainRelativePath(const std::string& path) {
    // A leading "/" has to be refused because joining root with an absolute path yields that path
    // alone and drops root.
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        // The minimum turns npos into the size for the last name. "api/pet.h" has 9 characters:
        // the names are 0 to 3 and 4 to 9, then start becomes 10 and the loop ends.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        for (char c : name) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '_' || c == '-' || c == '.';
            // Line breaks are refused as well, which keeps the manifest's one path per line
            // unambiguous.
            if (!plain)
                return false;
        }
        start = end + 1;
    }
    return true;
}

Location fileLocation(const fs::path& path) {
    Location location;
    location.file = path.string();
    return location;
}

// Creates the folders from root down to the file's folder, refusing any that is a symbolic link.
bool makeFolders(const fs::path& root, const fs::path& relative, Diagnostics& diagnostics) {
    fs::path at = root;
    for (const fs::path& part : relative.parent_path()) {
        at /= part;
        std::error_code ec;
        // symlink_status looks at the entry itself; status would follow a link and report its
        // target, hiding the link.
        const fs::file_status status = fs::symlink_status(at, ec);
        if (status.type() == fs::file_type::symlink) {
            diagnostics.error(fileLocation(at),
                              "the output folder holds a symbolic link here; nothing is written "
                              "through it");
            return false;
        }
        // create_directory also returns false, without an error, when the folder has appeared in
        // the meantime, so only a set ec counts as failure.
        if (status.type() == fs::file_type::not_found && !fs::create_directory(at, ec) && ec) {
            diagnostics.error(fileLocation(at), "cannot create the folder: " + ec.message());
            return false;
        }
        if (!fs::is_directory(at, ec)) {
            diagnostics.error(fileLocation(at),
                              "cannot create the folder: a file of that name is in the way");
            return false;
        }
    }
    return true;
}

bool readFile(const fs::path& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    // An empty file inserts no characters and sets failbit on text; that is harmless, since str()
    // still gives an empty string.
    text << in.rdbuf();
    content = std::move(text).str();
    return true;
}

// Writes content to a temporary file beside `path` and renames it onto `path`: a reader never
// sees half a file, and a symbolic link in its place is replaced, not followed.
bool replaceFile(const fs::path& path, const std::string& content, Diagnostics& diagnostics) {
    // The temporary sits in the target's own folder so that the rename stays within one file
    // system, and the process id keeps two processes apart: "api/pet.h" in process 4711 uses
    // "api/.pet.h.tmp4711".
    const fs::path temporary =
        path.parent_path() / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        // Closing flushes the buffer, so a full disk shows in the stream state before the rename
        // instead of being lost in the destructor.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            diagnostics.error(fileLocation(path), "cannot write the file");
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        diagnostics.error(fileLocation(path), "cannot write the file: " + ec.message());
        return false;
    }
    return true;
}

// Writes `content` at root/relative unless it is there already.
bool writeOne(const fs::path& root, const std::string& relative, const std::string& content,
              Diagnostics& diagnostics, WriteSummary& summary) {
    if (!isPlainRelativePath(relative)) {
        diagnostics.error(fileLocation(relative), "refusing to write a file outside the output folder");
        return false;
    }
    if (!makeFolders(root, relative, diagnostics))
        return false;
    const fs::path path = root / relative;
    std::string existing;
    std::error_code ec;
    // Only a regular file is compared. A symbolic link goes on to replaceFile even if its target
    // holds the same bytes, so the link gives way to a real file.
    if (fs::symlink_status(path, ec).type() == fs::file_type::regular && readFile(path, existing) &&
        existing == content) {
        ++summary.unchanged;
        return true;
    }
    if (!replaceFile(path, content, diagnostics))
        return false;
    ++summary.written;
    return true;
}

} // namespace

// The counts are added to summary, which is not reset here.
bool writeFiles(const fs::path& root, const std::vector<GeneratedFile>& files, Diagnostics& diagnostics,
                WriteSummary& summary) {
    std::error_code ec;
    fs::create_directories(root, ec);
    // create_directories returns false for a folder that already exists, so success is judged by
    // what is there afterwards.
    if (!fs::is_directory(root, ec)) {
        diagnostics.error(fileLocation(root), "cannot create the output folder");
        return false;
    }
    bool ok = true;
    std::set<std::string> written;
    std::string manifest;
    for (const GeneratedFile& file : files) {
        // writeOne stands left of && so that it runs for every file; with ok first, one failure
        // would skip the rest.
        ok = writeOne(root, file.path, file.content, diagnostics, summary) && ok;
        // Recorded even when writeOne failed, so that the clean-up below does not delete the older
        // copy of a file that is still wanted.
        written.insert(file.path);
        manifest += file.path + "\n";
    }
    // What the last run wrote and this one did not: a schema renamed or gone.
    std::string previous;
    if (readFile(root / kManifestName, previous)) {
        std::istringstream lines(previous);
        std::string path;
        while (std::getline(lines, path)) {
            // Lines from the disk get the same check as new paths, so an entry such as
            // "../notes.txt" is passed over, not deleted.
            if (written.count(path) || !isPlainRelativePath(path))
                continue;
            const fs::path stale = root / path;
            bool throughLink = false;
            // Climbs from the file's folder towards root: for "api/v1/pet.h" it tests v1, then
            // api. The has_relative_path test also ends the climb at "/", whose parent is itself.
            for (fs::path at = stale.parent_path(); at != root && at.has_relative_path();
                 at = at.parent_path())
                throughLink = throughLink || fs::symlink_status(at, ec).type() == fs::file_type::symlink;
            // A failed removal is not counted and does not fail the run. Folders left empty stay.
            if (!throughLink && fs::symlink_status(stale, ec).type() == fs::file_type::regular &&
                fs::remove(stale, ec))
                ++summary.removed;
        }
    }
    // After a failure the old manifest stays; entries already removed are no longer regular files,
    // so the next run passes over them. The separate summary keeps the manifest out of the
    // caller's counts.
    if (ok) {
        WriteSummary ignored;
        ok = writeOne(root, kManifestName, manifest, diagnostics, ignored);
    }
    return ok;
}

} // namespace VessaOpenApiGen
