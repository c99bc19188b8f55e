#!/usr/bin/env bash
# Runs a command in a free Wine slot (a prefix and a virtual display of its
# own, made by scripts/wine-env.sh BUILD_DIR SLOTS), so that two tests under
# Wine run side by side. A slot is taken by locking the file beside its
# prefix for as long as the command runs; with no slot free it waits for the
# first. Without prepared slots the command runs in the environment as it is.
slot=""
n=0
while :; do
  prefix_var="VEMTRIX_WINE_PREFIX_$n"
  [ -n "${!prefix_var:-}" ] || break
  exec 9>"${!prefix_var}.lock"
  if flock -n 9; then slot=$n; break; fi
  exec 9>&-
  n=$((n + 1))
done
if [ -z "$slot" ] && [ -n "${VEMTRIX_WINE_PREFIX_0:-}" ]; then
  exec 9>"$VEMTRIX_WINE_PREFIX_0.lock"
  flock 9
  slot=0
fi
if [ -n "$slot" ]; then
  prefix_var="VEMTRIX_WINE_PREFIX_$slot"
  display_var="VEMTRIX_WINE_DISPLAY_$slot"
  export WINEPREFIX="${!prefix_var}" DISPLAY="${!display_var}"
fi
# Wine hands every process's stderr on to the processes it starts for the
# prefix (the desktop, services), which may outlive the test by minutes: on
# CTest's pipe they would keep the finished test running until its time-out.
# So the command's stderr goes to a file, copied to ours as it grows. The
# command does not inherit the lock either: a wineserver it leaves running
# must not hold the slot after the test.
errors=$(mktemp "${TMPDIR:-/tmp}/wine-slot.XXXXXX")
"$@" 9>&- 2>"$errors" &
pid=$!
tail -n +1 -f -s 0.1 --pid="$pid" "$errors" >&2 9>&- &
tailer=$!
wait "$pid"
status=$?
wait "$tailer"
rm -f "$errors"
exit "$status"
