#!/usr/bin/env bash
# Builds the library and its tests and runs every test.
# SANITIZE=address (ASan + UBSan) or SANITIZE=thread builds into build-$SANITIZE.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make libgtest-dev libbenchmark-dev gemmi-dev)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  # sudo resets the environment, so the frontend is passed through env.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

sanitize=${SANITIZE:-}
build_dir=build${sanitize:+-$sanitize}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DORRERY_SANITIZE="$sanitize"
cmake --build "$build_dir" -j"$(nproc)"
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
