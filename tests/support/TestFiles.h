// Whole-file reads and writes for tests that prepare or check files on disk.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace testfiles {

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or replaces the file with these bytes.
inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace testfiles
