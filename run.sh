#!/usr/bin/env bash
# Installs what the program needs (apt-get), builds it in build/ (configured
# as ./test.sh configures it) and starts it in the current directory, where
# its emergency saves land.
set -euo pipefail

if [[ -z "${DISPLAY:-}" ]]; then
  echo "./run.sh needs a display (DISPLAY is not set)" >&2
  exit 1
fi
if (($#)); then
  echo "usage: ./run.sh   (no arguments: installs, builds and starts the program)" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
source "$here/tools/packages.sh"
ensure_packages "${build_packages[@]}"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DORRERY_SANITIZE=
cmake --build "$here/build" -j"$(nproc)" --target orrery

# The toolkit's 3-D view needs X11 (GLX); under Wayland it goes through XWayland.
if [[ -n "${WAYLAND_DISPLAY:-}" || "${XDG_SESSION_TYPE:-}" == wayland ]]; then
  export GDK_BACKEND=x11
fi
exec "$here/build/orrery"
