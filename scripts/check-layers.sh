#!/usr/bin/env bash
# The engine may use the platform interfaces only: no Qt, no libpulse, no platform
# implementation, no #ifdef on the platform. Prints the offending lines and fails.
set -uo pipefail
cd "$(dirname "$0")/.."
engine=(src/base src/phrase src/correction src/audio src/files src/proofread)
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]|qt|pulse/|platform/(qt|pulse|sim|posix|console)/)|#\s*if(def|ndef)?\s*.*(_WIN32|__linux__|Q_OS_)' \
  --include='*.h' --include='*.cpp' "${engine[@]}" 2>/dev/null | grep -v '/ui/' || true)
if [[ -n "$bad" ]]; then
  echo "check-layers: the engine reaches past the platform interfaces:" >&2
  echo "$bad" >&2
  exit 1
fi
# The engine reaches the system through the platform layer only: no POSIX or Linux
# header (the C++ standard library's own headers are fine). The widgets in ui/ are
# not engine code.
posix_free=(src/base src/phrase src/correction src/audio src/files src/proofread)
posix='unistd|fcntl|dirent|pthread|poll|spawn|signal|dlfcn|termios|syslog|pwd|grp|glob|fnmatch|libgen|semaphore|mqueue|aio|wordexp|netdb|iconv|sched|(sys|linux|arpa|netinet|asm|bits)/[A-Za-z0-9_/]+'
bad=$(grep -rnE "#\s*include\s*<($posix)\.h>" --include='*.h' --include='*.cpp' "${posix_free[@]}" 2>/dev/null |
  grep -v '/ui/' || true)
if [[ -n "$bad" ]]; then
  echo "check-layers: the engine includes system headers (use the platform layer):" >&2
  echo "$bad" >&2
  exit 1
fi
# Lower layers never include upper ones.
check() {  # folder, forbidden include prefixes...
  local folder=$1; shift
  for up in "$@"; do
    local hits
    hits=$(grep -rn "#include \"$up/" "$folder" 2>/dev/null | grep -v '/ui/' || true)
    if [[ -n "$hits" ]]; then
      echo "check-layers: $folder includes $up/:" >&2; echo "$hits" >&2; exit 1
    fi
  done
}
check src/base phrase correction audio files proofread app cli
check src/phrase correction audio files proofread app cli
check src/correction phrase audio files proofread app cli
check src/audio files proofread app cli
check src/platform base phrase correction audio files proofread app cli
exit 0
