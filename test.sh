#!/usr/bin/env bash
# Builds the library, the windows and their tests and runs every test (the
# window tests on a virtual X display).
# SANITIZE=address (ASan + UBSan) or SANITIZE=thread builds into build-$SANITIZE;
# TEST_LABEL=<label> runs only the tests of that ctest label.
# The plain run also fuzzes the save-file reader (build-fuzz/, clang), when
# clang can link libFuzzer: three minutes for the loader, one for the tag reader.
set -euo pipefail
cd "$(dirname "$0")"

source tools/packages.sh
ensure_packages "${build_packages[@]}" "${test_packages[@]}"

sanitize=${SANITIZE:-}
build_dir=build${sanitize:+-$sanitize}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DORRERY_SANITIZE="$sanitize"
cmake --build "$build_dir" -j"$(nproc)"

# Fuzzes one target for the given seconds with the save file's dictionary;
# new inputs go to a temporary directory, and a crash, leak or timeout fails
# the run, shows the input and keeps it in build-fuzz/findings/ (for
# tests/io/fuzz/regressions/).
fuzz_target() {
  local target=$1 seconds=$2 work
  shift 2
  work=$(mktemp -d)
  mkdir "$work/corpus" "$work/findings"
  if "build-fuzz/tests/io/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -dict=tests/io/fuzz/xml.dict \
    -close_fd_mask=1 -artifact_prefix="$work/findings/" "$work/corpus" "$@" >"$work/log" 2>&1; then
    echo "Fuzzing $target for $seconds s: no finding"
    rm -rf "$work"
    return 0
  fi
  tail -n 40 "$work/log"
  mkdir -p build-fuzz/findings
  for finding in "$work/findings"/*; do
    [[ -e "$finding" ]] || continue
    echo "$target finding $finding (kept in build-fuzz/findings/):"
    od -c "$finding" | head -n 64
    cp "$finding" build-fuzz/findings/
  done
  rm -rf "$work"
  return 1
}

# The plain run fuzzes the save-file reader (build-fuzz/, clang) before the
# tests, so that the test summary closes the output. FUZZ_SECONDS sets the
# loader's run (180 s by default); the tag reader runs for 60 s beside it.
fuzz_failed=0
if [[ -z "$sanitize" ]]; then
  if command -v clang++-14 >/dev/null &&
    echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++-14 -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 -DORRERY_FUZZ=ON
    cmake --build build-fuzz -j"$(nproc)"
    fuzz_start=$SECONDS
    fuzz_target FuzzXmlTag 60 tests/io/fuzz/seeds/tag tests/data/io &
    tag_job=$!
    fuzz_target FuzzXmlLoad "${FUZZ_SECONDS:-180}" tests/io/fuzz/seeds/load tests/data/io &
    load_job=$!
    wait "$tag_job" || fuzz_failed=1
    wait "$load_job" || fuzz_failed=1
    echo "Fuzz step took $((SECONDS - fuzz_start)) s"
  else
    echo "Fuzz run skipped: clang++-14 cannot link -fsanitize=fuzzer"
  fi
fi

# The window tests run on a virtual display; their screenshots land in
# $build_dir/screenshots/.
cd "$build_dir"
status=0
# TEST_LABEL runs only the tests of that label (and fails when there is none).
label_args=()
[[ -n "${TEST_LABEL:-}" ]] && label_args=(-L "$TEST_LABEL" --no-tests=error)
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" "${label_args[@]}" || status=$?
echo "Window screenshots: $PWD/screenshots/"
((status == 0)) || exit "$status"
exit "$fuzz_failed"
