#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK2_WERROR="${VESK2_WERROR:-OFF}"
cmake --build "$BUILD_DIR" -j "$(nproc)"
cd "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen
# The file-system fault tests note here why they could not mount their tmpfs.
export VESK2_FAULT_TEST_NOTES="$PWD/fault-test-notes.txt"
rm -f "$VESK2_FAULT_TEST_NOTES"
fault_test_note() {
  if [ -s "$VESK2_FAULT_TEST_NOTES" ]; then
    echo
    echo "NOTE: $(wc -l < "$VESK2_FAULT_TEST_NOTES") file-system fault tests (disk full, moves across file systems, trash on"
    echo "another file system) did not run: they mount a small tmpfs, as root or inside a user namespace of"
    echo "their own, and neither was possible here:"
    sed 's/^[^:]*: //' "$VESK2_FAULT_TEST_NOTES" | sort -u | sed 's/^/  /'
    echo "Allow unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1, user.max_user_namespaces > 0,"
    echo "kernel.apparmor_restrict_unprivileged_userns=0) or run ./test.sh as root to run them."
  fi
}
trap fault_test_note EXIT
ctest --output-on-failure -j "$(nproc)" --timeout 600
