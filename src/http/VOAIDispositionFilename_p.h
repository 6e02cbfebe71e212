// The name and temporary flag of a downloaded body, taken from the response's Content-Disposition
// header. Internal to the library; exported only so that the library's own tests can reach it.
// Pure functions of their arguments: callable from any thread.
#pragma once

#include <VessaCore/VString.h>
#include <VessaOpenApiCommon/VOAIExport.h>

#include <string_view>

namespace VessaOpenApiCommon::detail {

struct DispositionFilename {
    VString fileName; // a single path component, or empty when the header names no usable file
    bool temporary = true;
};

// `value` is the header's value, empty when the header is absent. The body is not temporary only
// when the first parameter is "attachment". The name comes from the first "filename*=" that
// decodes to something, else from the last "filename=" that does.
VOAI_EXPORT DispositionFilename dispositionFilename(std::string_view value);

} // namespace VessaOpenApiCommon::detail
