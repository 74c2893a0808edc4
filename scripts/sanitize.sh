#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) in build-asan/ and runs every test through ctest. Any sanitizer
# report ends the test it comes from, so the run passes only when there is
# none. Reports that come from Qt's own headers, not from vesk2, are listed in
# scripts/sanitizer/ubsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-8}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The shared libraries link with --no-undefined, so every binary takes the
# sanitizer runtime as a shared library (one runtime per process), found
# through the run path.
runtime_dir=$(clang++ -print-resource-dir)/lib/linux
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -shared-libsan"
link="$flags -Wl,-rpath,$runtime_dir"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link"
cmake --build "$BUILD_DIR" -j "$JOBS"
supp=$PWD/scripts/sanitizer
# Leaks are not checked: Qt, fontconfig and the test frameworks keep
# process-lifetime allocations that would bury vesk2's own.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" --timeout 900
