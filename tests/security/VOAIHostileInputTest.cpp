// Inputs that fuzzing found to misbehave, kept as regressions.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "../../src/http/VOAIDispositionFilename_p.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiCommon;

// Checks that a UTF-32 extended file name with nothing after its charset and language prefix
// yields an empty name, both from the decoder alone and from the whole header parser.
TEST(HostileDisposition, EmptyUtf32ExtendedValueGivesNoNameWithoutUndefinedBehaviour) {
    EXPECT_TRUE(VOAIHttpRequestWorker::decodeDispositionFilename("utf-32'rt'", true).isEmpty());
    EXPECT_TRUE(VOAIHttpRequestWorker::decodeDispositionFilename("UTF-32''", true).isEmpty());
    EXPECT_TRUE(detail::dispositionFilename("attachment; filename*=utf-32''").fileName.isEmpty());
}
