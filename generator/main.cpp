// vessa-openapi-gen: from an OpenAPI document to a C++ client on VessaOpenApiCommon.
#include "app/CommandLine.h"
#include "app/Generator.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    VessaOpenApiGen::Options options;
    if (const auto exitCode = VessaOpenApiGen::parseCommandLine(argc, argv, options, std::cout, std::cerr))
        return *exitCode;
    return VessaOpenApiGen::runGenerator(options, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
