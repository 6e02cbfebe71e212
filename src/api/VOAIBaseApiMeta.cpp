#include <VessaOpenApiCommon/VOAIBaseApi.h>

namespace VessaOpenApiCommon {

const VMetaObject VOAIBaseApi::staticMetaObject{"VessaOpenApiCommon::VOAIBaseApi", &VObject::staticMetaObject, {},
                                                &VOAIBaseApi::staticMetaCall};

void VOAIBaseApi::staticMetaCall(VObject*, VMetaObject::Call, int, void**) {}

V_OBJECT_IMPLEMENT(VOAIBaseApi, VObject)

} // namespace VessaOpenApiCommon
