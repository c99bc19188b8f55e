#!/usr/bin/env bash
# Runs a command in the Wine slot CTest gave its test (the "wine" resource of
# scripts/wine-slots.json), so that two tests under Wine run side by side,
# each with a prefix and a virtual display of its own. Without a slot (a test
# run by hand, or ctest without the resource file) it runs in slot 0, the
# environment scripts/wine-env.sh exported.
slot=0
if [[ "${CTEST_RESOURCE_GROUP_0_WINE:-}" =~ id:([0-9]+) ]]; then
  slot=${BASH_REMATCH[1]}
fi
prefix_var="VEMTRIX_WINE_PREFIX_$slot"
display_var="VEMTRIX_WINE_DISPLAY_$slot"
if [ -n "${!prefix_var:-}" ]; then
  export WINEPREFIX="${!prefix_var}" DISPLAY="${!display_var}"
elif [ "$slot" != 0 ]; then
  echo "wine-slot.sh: Wine slot $slot was not prepared; source scripts/wine-env.sh BUILD_DIR 2 first" >&2
  exit 97
fi
exec "$@"
