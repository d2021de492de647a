#!/usr/bin/env bash
# One entry for a fresh Debian machine: installs what is missing, builds, and runs.
#   scripts/go.sh main   build, make ./machine, install the sample printer, show it
#   scripts/go.sh test   build and run every test
#   scripts/go.sh asan   build and run every test under AddressSanitizer + UBSan
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ python3 libgtest-dev libbenchmark-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
case "${1:-test}" in
  main)
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs"
    host=build/default/tools/vraxhost
    "$host" machine init ./machine
    "$host" --machine ./machine printer add "NORVANE Sample" --replace
    "$host" --machine ./machine printer show "NORVANE Sample"
    ;;
  test)
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs"
    ctest --preset default -j "$jobs"
    ;;
  asan)
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    ctest --preset asan -j "$jobs"
    ;;
  *)
    echo "usage: scripts/go.sh main|test|asan" >&2
    exit 2
    ;;
esac
