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
# The command does not inherit the lock: a wineserver it leaves running must
# not hold the slot after the test.
"$@" 9>&-
