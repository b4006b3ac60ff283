# Sourced by ./run.sh and ./test.sh: the Debian packages of the build and of
# the tests, and the installation of whichever are missing.

# What configuring build/ (tests included) and building the program need.
build_packages=(cmake g++ make libgtest-dev gemmi-dev libglu1-mesa-dev freeglut3-dev
  libgl1-mesa-dri xvfb xauth libwxgtk3.2-dev fonts-dejavu-core)
# What the tests and the fuzz run add.
test_packages=(libxml2-utils clang-14 libclang-rt-14-dev xdotool imagemagick)

# Installs the given packages that are not installed yet (apt-get, through
# sudo unless root).
ensure_packages() {
  local missing=() p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  # sudo resets the environment, so the frontend is passed through env.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
