#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, then configures, builds and runs the consumer
# project against it. Arguments: the main build directory, then extra compiler/linker flags.
set -euo pipefail
build=$1
flags=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/install" > /dev/null
cmake -S "$here" -B "$prefix/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/install" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build "$prefix/build" > /dev/null
LD_LIBRARY_PATH="$prefix/install/lib:$prefix/install/lib64:${LD_LIBRARY_PATH:-}" "$prefix/build/consumer"
