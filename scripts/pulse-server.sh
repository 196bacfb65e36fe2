#!/usr/bin/env bash
# A private PulseAudio server for the integration tests: its own runtime folder, no
# D-Bus, never exits when idle, a null sink as the default sink and the sink's
# monitor as the default source.
#   eval "$(scripts/pulse-server.sh start)"   starts it and prints the exports
#   scripts/pulse-server.sh stop              stops the one started
set -euo pipefail
case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/moriva-pulse-XXXXXX)
  chmod 700 "$dir"
  HOME="$dir" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/pulse" DBUS_SESSION_BUS_ADDRESS=disabled: \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    -L "module-null-sink sink_name=moriva_null rate=44100 channels=2" \
    >"$dir/server.log" 2>&1 &
  pid=$!
  export PULSE_SERVER="unix:$dir/native"
  for _ in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "pulse-server.sh: the server did not start:" >&2
    cat "$dir/server.log" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  pactl set-default-sink moriva_null
  pactl set-default-source moriva_null.monitor
  echo "export PULSE_SERVER='unix:$dir/native' MORIVA_PULSE_PID=$pid MORIVA_PULSE_DIR='$dir'"
  ;;
stop)
  if [[ -n "${MORIVA_PULSE_PID:-}" ]]; then
    kill "$MORIVA_PULSE_PID" 2>/dev/null || true
    wait "$MORIVA_PULSE_PID" 2>/dev/null || true
  fi
  [[ -n "${MORIVA_PULSE_DIR:-}" && -d "${MORIVA_PULSE_DIR}" ]] && rm -rf "$MORIVA_PULSE_DIR"
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
