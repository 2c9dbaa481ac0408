# Sourced by the run and test scripts: a private X display (Xvfb) and a private
# Wine prefix, and a clean stop that ends every process they started.
#   session_start [WIDTHxHEIGHT]   sets DISPLAY, WINEPREFIX and Wine's quiet settings
#   session_stop                   ends the Wine processes of the prefix, then Xvfb
# The prefix lives in build/ of this checkout and is booted once, then reused.

session_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
session_xvfb_pid=""

export WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="${VEMLO_WINEPREFIX:-$session_root/build/wineprefix}"

session_start_xvfb() {
  local geometry="${1:-1280x1024}" fdfile
  fdfile="$(mktemp)"
  # -displayfd picks a free display number, so parallel runs never collide.
  Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  session_xvfb_pid=$!
  local tries=0
  while [ ! -s "$fdfile" ] && [ $tries -lt 100 ]; do sleep 0.05; tries=$((tries + 1)); done
  [ -s "$fdfile" ] || { echo "session: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -1 "$fdfile")"
  rm -f "$fdfile"
}

session_boot_prefix() {
  [ -f "$WINEPREFIX/.vemlo-booted" ] && return 0
  mkdir -p "$WINEPREFIX"
  echo "session: booting the Wine prefix $WINEPREFIX (once)"
  wineboot -i >"$WINEPREFIX.boot.log" 2>&1 || { cat "$WINEPREFIX.boot.log" >&2; return 1; }
  # Wine has no Courier New, the help dialog's font; Liberation Mono has its metrics.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /t REG_SZ \
    /d 'Liberation Mono' /f >>"$WINEPREFIX.boot.log" 2>&1
  # The registry reaches the disk only when the wineserver ends of its own accord.
  wineserver -w
  touch "$WINEPREFIX/.vemlo-booted"
}

session_start() {
  session_start_xvfb "$@" && session_boot_prefix
}

# Process ids of every Wine process running in our prefix (wineserver included:
# it inherits WINEPREFIX from the program that started it).
session_wine_pids() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"; pid="${pid%/environ}"
    [ "$pid" = "$$" ] && continue
    { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
  true
}

# Waits up to 5 s until none of the given processes is alive (zombies count as gone).
session_wait_gone() {
  local tries=0 pid alive
  while [ $tries -lt 50 ]; do
    alive=0
    for pid in "$@"; do
      case "$(ps -o stat= -p "$pid" 2>/dev/null)" in ""|Z*) ;; *) alive=1 ;; esac
    done
    [ $alive = 0 ] && return 0
    sleep 0.1; tries=$((tries + 1))
  done
  return 1
}

session_stop() {
  local pids
  pids="$(session_wine_pids | sort -u)"
  if [ -n "$pids" ]; then
    # Programs and Wine's services first, the wineserver last with SIGTERM so it
    # saves the registry; anything still there after 5 s is killed.
    kill -TERM $pids 2>/dev/null || true
    session_wait_gone $pids || kill -KILL $pids 2>/dev/null || true
  fi
  if [ -n "$session_xvfb_pid" ]; then
    kill -TERM "$session_xvfb_pid" 2>/dev/null || true
    session_wait_gone "$session_xvfb_pid" || kill -KILL "$session_xvfb_pid" 2>/dev/null || true
    session_xvfb_pid=""
  fi
}
