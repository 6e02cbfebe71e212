#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, then builds and runs the consumer against it both
# ways the README gives: as a CMake project (find_package) and with a compiler line from
# pkg-config. Arguments: the main build directory, then extra compiler/linker flags.
set -euo pipefail
build=$1
flags=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/install" > /dev/null
export LD_LIBRARY_PATH="$prefix/install/lib:$prefix/install/lib64:${LD_LIBRARY_PATH:-}"

cmake -S "$here" -B "$prefix/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/install" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build "$prefix/build" > /dev/null
"$prefix/build/consumer"

pc=$(find "$prefix/install" -name VessaOpenApiCommon.pc -printf '%h')
# shellcheck disable=SC2046,SC2086
"${CXX:-c++}" $flags "$here/consumer.cpp" -o "$prefix/consumer-pkg-config" \
  $(PKG_CONFIG_PATH="$pc" pkg-config --cflags --libs VessaOpenApiCommonTesting)
"$prefix/consumer-pkg-config"

# The generator installs into bin/ and finds the installed libraries by itself.
generator="$prefix/install/bin/vessa-openapi-gen"
if [ -e "$build/generator/vessa-openapi-gen" ]; then
  env -u LD_LIBRARY_PATH "$generator" "$here/../generator/documents/minimal.yaml" -o "$prefix/generated" > /dev/null
fi
