#!/usr/bin/env bash
# The style checks, run by the test suite (labels "style"):
#   bash tools/lint.sh format            every C and C++ file git tracks must be as .clang-format
#                                        writes it (clang-format -i fixes a file)
#   bash tools/lint.sh tidy <build-dir>  clang-tidy with .clang-tidy on the game's own sources
#                                        (app, game, learn, scores, media, keeper), warnings as errors,
#                                        with the build folder's compile_commands.json
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  format)
    git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
    echo "clang-format: every tracked source file is formatted"
    ;;
  tidy)
    build=${2:?usage: $0 tidy <build-dir>}
    if [ ! -f "$build/compile_commands.json" ]; then
      echo "no $build/compile_commands.json (configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
      exit 1
    fi
    # Platform files of another system are not in this build's compile database.
    git ls-files -z 'app/*.cpp' 'game/*.cpp' 'learn/*.cpp' 'scores/*.cpp' 'media/*.cpp' 'keeper/*.cpp' |
      grep -zEv '(Windows|Web)\.cpp$' |
      xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet
    echo "clang-tidy: no findings"
    ;;
  *)
    echo "usage: $0 format | tidy <build-dir>" >&2
    exit 2
    ;;
esac
