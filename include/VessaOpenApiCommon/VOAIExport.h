// Export macro of the VessaOpenApiCommon library.
#pragma once

#define VOAI_EXPORT __attribute__((visibility("default")))
