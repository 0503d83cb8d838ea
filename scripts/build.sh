#!/usr/bin/env bash
# The main job: installs the build tools and builds both targets, the host programs
# (build/bin/keepup, build/bin/redater) and the DOS executables
# (build-dos/bin/KEEPUP.EXE, build-dos/bin/REDATER.EXE) with the DOS distribution
# (build-dos/dist/KEEPUP<n>.ZIP). No tests are configured, so nothing here needs Node.js.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build
jobs=$(nproc)
cmake --preset default -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset default -j "$jobs"
cmake --preset dos -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset dos -j "$jobs"
ls -l build/bin/keepup build/bin/redater build-dos/bin/KEEPUP.EXE build-dos/bin/REDATER.EXE \
    build-dos/dist/KEEPUP*.ZIP
bash scripts/demo.sh
