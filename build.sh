#!/usr/bin/env bash
# Installs what is missing, builds, and then either starts the program on the example workspace
# ("run") or runs every test ("test"). Usage: bash build.sh run | bash build.sh test
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}
case "$mode" in
  run|test) ;;
  *) echo "usage: bash build.sh run | bash build.sh test" >&2; exit 2 ;;
esac

packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core libnauty2-dev
          liblapack-dev libopenblas-dev)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev python3)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)

if [ "$mode" = run ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKAVREL_TESTS=OFF -DKAVREL_BENCH=OFF
  cmake --build "$here/build" --target kavrel -j "$jobs"
  # The program works on ./workspace and ./users_guide.htm. Example files are copied in only
  # where missing, so results and edits from earlier runs stay; the guide is always current.
  run_dir="$here/build/run"
  mkdir -p "$run_dir"
  cp -rn "$here/workspace" "$run_dir/"
  cp "$here/users_guide.htm" "$run_dir/"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: start this command from a desktop session (or under xvfb-run)." >&2
    exit 1
  fi
  cd "$run_dir"
  exec "$here/build/shell/kavrel"
fi

cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$here/build" -j "$jobs"
(cd "$here/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

# The tests of the spectra and of what is built on them once more with the engine's x87 paths
# switched off, as on a machine whose long double is another format.
plain_tests=(jacobi_test real_matrix_test eigenvalue_texts_test real_format_test
             isomorphism_classes_test extensions_test extensions_pipeline_test extensions_theory_test)
cmake -S "$here" -B "$here/build-plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVREL_X87=OFF \
      -DKAVREL_SHELL=OFF -DKAVREL_BENCH=OFF
cmake --build "$here/build-plain" -j "$jobs" --target "${plain_tests[@]}"
(cd "$here/build-plain" &&
 ctest --output-on-failure -j "$jobs" -L "^($(IFS='|'; echo "${plain_tests[*]}"))\$")

# The engine tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S "$here" -B "$here/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKAVREL_SANITIZE=ON -DKAVREL_SHELL=OFF -DKAVREL_BENCH=OFF
cmake --build "$here/build-sanitize" -j "$jobs"
(cd "$here/build-sanitize" && ctest --output-on-failure -j "$jobs")
