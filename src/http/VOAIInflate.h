// Inflating a zlib- or gzip-wrapped body, shared by decompressData and response parsing.
// Internal to the library (no public header declares it); it carries the export mark only so
// that the library's own tests can reach it. Keeps no state: callable from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaOpenApiCommon/VOAIExport.h>

#include <climits>
#include <cstddef>
#include <string_view>

namespace VessaOpenApiCommon::detail {

// The decoded body: every gzip member when several follow one another, and the bytes decoded so
// far when the stream stops early. Empty for 4 bytes or fewer, for a stream without a zlib or gzip
// header, for corrupt data, and when memory runs out. The input is read in place.
VOAI_EXPORT VByteArray inflateData(std::string_view data);

// As above, handing zlib at most `maxFeed` bytes of input at a time (zlib counts input in
// 32-bit units, so a body over 4 GiB is fed to one stream in several turns). Tests use a small
// `maxFeed` to exercise that path.
VOAI_EXPORT VByteArray inflateData(std::string_view data, std::size_t maxFeed);

} // namespace VessaOpenApiCommon::detail
