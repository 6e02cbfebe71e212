#include <VessaOpenApiCommon/VOAIEnum.h>

namespace VessaOpenApiCommon {

// Out of line so that the class's virtual table is emitted once, in the library.
VOAIEnum::~VOAIEnum() = default;

} // namespace VessaOpenApiCommon
