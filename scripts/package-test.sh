#!/usr/bin/env bash
# Builds the Debian package of a build folder (default: build), unpacks it into a fresh
# folder and checks it there as an installed copy: the files in their places, the
# package's dependencies, the desktop entry and the AppStream metainfo valid, and the
# unpacked program answering --version and painting its first frame (offscreen, on the
# simulated devices) with its data found beside it. Run by scripts/test.sh.
#   scripts/package-test.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "package-test.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test.sh: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work/out"/moriva_*.deb 2>/dev/null | head -1)
[[ -n "$deb" ]] || fail "no .deb in $work/out"
root="$work/root"
dpkg-deb -x "$deb" "$root"

for f in usr/bin/moriva usr/bin/moriva-tool usr/share/moriva/beep.data \
         usr/share/moriva/help/moriva.qhc usr/share/moriva/help/moriva.qch \
         usr/share/moriva/demo-book/001.wav usr/share/moriva/demo-book/002.prof \
         usr/share/applications/jp.orv.Moriva.desktop usr/share/metainfo/jp.orv.Moriva.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/jp.orv.Moriva.svg; do
  [[ -f "$root/$f" ]] || fail "the package has no $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6help6 libpulse0 fonts-ipafont-gothic libqt6sql6-sqlite; do
  [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p: $depends"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/jp.orv.Moriva.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/jp.orv.Moriva.metainfo.xml" >/dev/null
fi

version=$("$root/usr/bin/moriva" --version)
[[ "$version" == "moriva $(dpkg-deb -f "$deb" Version)" ]] || fail "--version says '$version'"
"$root/usr/bin/moriva" --help | grep -q -- '--audio=sim' || fail "--help lacks --audio"

# The unpacked program starts, finds its data beside itself and paints the desk. Own
# folders, so that nothing of the user's is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
       XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out=$(cd / && QT_QPA_PLATFORM=offscreen MORIVA_FIRST_FRAME_REPORT=1 timeout 60 \
      "$root/usr/bin/moriva" --audio=sim "$root/usr/share/moriva/demo-book/001.wav" 0 2>"$work/moriva.err") ||
  { cat "$work/moriva.err" >&2; fail "the unpacked moriva did not start"; }
[[ "$out" == *first_frame* ]] || { cat "$work/moriva.err" >&2; fail "the unpacked moriva painted no frame"; }
echo "package-test.sh: $(basename "$deb") ($(du -k "$deb" | cut -f1) kB) installs and starts"
