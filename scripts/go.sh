#!/usr/bin/env bash
# One entry for a fresh Debian machine: installs what is missing, builds, and runs.
#   scripts/go.sh main   build, make ./machine, install the sample printer, show it and its
#                        default device mode, print the test page on it and draw what the
#                        printer would print as ./preview/page-N.png
#   scripts/go.sh test   build and run every test
#   scripts/go.sh asan   build and run every test under AddressSanitizer + UBSan
#   scripts/go.sh fuzz [SECONDS]   build the libFuzzer targets (clang) and run each briefly
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ python3 pkg-config libgtest-dev libbenchmark-dev libcairo2-dev
          libfreetype-dev fonts-dejavu-core fonts-ipafont-mincho liblcms2-dev
          libjpeg62-turbo-dev libpng-dev)
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-14-dev)
[ "${VRAX_TEST_COMPILER_LAUNCHER:-}" = ccache ] && packages+=(ccache)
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
    "$host" --machine ./machine printer devmode "NORVANE Sample"
    rm -rf ./preview
    "$host" --machine ./machine print "NORVANE Sample" --test-page -o ./preview/job.vrx --png ./preview
    echo "The test page as the printer would print it: ./preview/page-*.png (the job:" \
      "./preview/job.vrx, also in the machine's spooler and on its port LPT1:)"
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
  fuzz)
    seconds=${2:-30}
    cmake --preset fuzz >/dev/null
    targets=$(sed -n 's/^add_executable(\(fuzz_[a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
    cmake --build --preset fuzz -j "$jobs" --target $targets
    # Each target runs on one core for its time: as many run side by side as there are cores.
    # Every target makes its own machine folders, so none sees another's files.
    fuzz_one() {
      local t=$1 corpus max_len
      corpus=$(mktemp -d)
      # Each target from inputs of its own kind: the cache loader from a whole cache file (a
      # cut one fails its size check and reaches nothing further), the parser from the model.
      # The stand-in's readers from files it wrote itself (fuzz/seeds: a hive, a printer's
      # record and data files; the shipped resource strings), behind their draw bytes.
      case $t in
        fuzz_model_cache) cp tests/model/golden/QX19M170.BCS "$corpus"/; max_len=65536 ;;
        fuzz_ini_image) cp fuzz/seeds/ini_image.seed "$corpus"/; max_len=4096 ;;
        fuzz_profile) cp fuzz/seeds/profile.ini "$corpus"/; max_len=4096 ;;
        fuzz_registry) cp fuzz/seeds/registry.seed "$corpus"/; max_len=8192 ;;
        fuzz_resource) cp fuzz/seeds/resource.seed "$corpus"/; max_len=16384 ;;
        fuzz_spooler) cp fuzz/seeds/spooler.seed "$corpus"/; max_len=8192 ;;
        fuzz_settings_file) cp fuzz/seeds/settings*.vst "$corpus"/; max_len=65536 ;;
        fuzz_job_decode) cp fuzz/seeds/job.seed "$corpus"/; max_len=65536 ;;
        fuzz_glyph_pack) cp fuzz/seeds/glyph.seed "$corpus"/; max_len=8192 ;;
        fuzz_merge_devmode*) cp fuzz/seeds/devmode*.seed "$corpus"/; max_len=4096 ;;
        fuzz_exc_session) cp fuzz/seeds/session*.seed "$corpus"/; max_len=4096 ;;
        fuzz_dib_file) cp fuzz/seeds/dib.seed "$corpus"/; max_len=4096 ;;
        fuzz_api_set_status) cp fuzz/seeds/status*.seed "$corpus"/; max_len=4096 ;;
        *) cp data/QX19M170.VMD "$corpus"/; max_len=4096 ;;
      esac
      echo "fuzzing $t for ${seconds}s"
      local status=0
      build/fuzz/fuzz/"$t" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=0 \
        "$corpus" >/dev/null 2>build/fuzz/"$t".log || status=$?
      rm -rf "$corpus"
      return $status
    }
    failed=()
    declare -A running=()
    # Waits for one running target to end and notes it when it failed.
    reap_one() {
      local pid="" status=0
      wait -n -p pid "${!running[@]}" || status=$?
      [ $status -ne 0 ] && failed+=("${running[$pid]}")
      unset "running[$pid]"
    }
    for t in $targets; do
      while [ ${#running[@]} -ge "$jobs" ]; do reap_one; done
      fuzz_one "$t" &
      running[$!]=$t
    done
    while [ ${#running[@]} -gt 0 ]; do reap_one; done
    for t in "${failed[@]}"; do
      echo "fuzz target $t failed; the end of build/fuzz/$t.log:"
      tail -50 build/fuzz/"$t".log
    done
    [ ${#failed[@]} -eq 0 ]
    ;;
  *)
    echo "usage: scripts/go.sh main|test|asan|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
