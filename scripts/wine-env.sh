# Sourced (not run) by the scripts that run Windows programs under Wine:
#   source scripts/wine-env.sh BUILD_DIR [SLOTS]
# Exports a quiet Wine environment with its prefix inside BUILD_DIR, starts a
# private virtual display when none is given, and creates the prefix once.
# With SLOTS (default 1) above 1 it makes that many Wine slots, each with a
# prefix and a virtual display of its own, so that tests can run side by side
# (scripts/wine-slot.sh picks the slot CTest gave a test). Slot 0 is the
# environment exported here. Call wine_env_stop (or let the EXIT trap do it)
# to end the wineservers and the displays.

_wine_build_dir=$(cd "${1:?usage: source scripts/wine-env.sh BUILD_DIR [SLOTS]}" && pwd)
_wine_slots=${2:-1}

export WINEPREFIX="$_wine_build_dir/wineprefix"
# No menu and desktop entries on the host for the shortcuts tests create.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=-all
export WINEARCH=win64

_wine_xvfb_pids=()
# Starts a virtual display on a number nobody uses yet; sets _wine_display.
_wine_start_display() {
  _wine_display=90
  while [ -e "/tmp/.X11-unix/X$_wine_display" ] || [ -e "/tmp/.X$_wine_display-lock" ]; do
    _wine_display=$((_wine_display + 1))
  done
  Xvfb ":$_wine_display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  _wine_xvfb_pids+=($!)
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$_wine_display" ] && break
    sleep 0.1
  done
}

if [ -z "${VEMTRIX_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  _wine_start_display
  export DISPLAY=":$_wine_display"
fi

wine_env_stop() {
  local slot
  for slot in $(seq 1 $((_wine_slots - 1))); do
    WINEPREFIX="$_wine_build_dir/wineprefix-$slot" wineserver -k >/dev/null 2>&1 || true
  done
  wineserver -k >/dev/null 2>&1 || true
  local pid
  for pid in "${_wine_xvfb_pids[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
  _wine_xvfb_pids=()
}
trap wine_env_stop EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: creating the prefix in $WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w
  # No crash dialog: a crashing test must fail, not wait for a click.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
  wineserver -w
fi

# Wine links the user's shell folders (Desktop, Documents...) to the host's
# home folder; tests create shortcuts there, so keep them inside the prefix.
for _wine_link in "$WINEPREFIX"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
  if [ -L "$_wine_link" ]; then rm -f "$_wine_link" && mkdir -p "$_wine_link"; fi
done

# Wine's own Tahoma (the dialog font) and Marlett (caption buttons), from the
# fonts-wine package: a prefix does not pick them up by itself.
for _wine_font in marlett.ttf tahoma.ttf tahomabd.ttf; do
  if [ -f "/usr/share/wine/fonts/$_wine_font" ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/$_wine_font" ]; then
    cp "/usr/share/wine/fonts/$_wine_font" "$WINEPREFIX/drive_c/windows/Fonts/" || true
  fi
done

# Wine draws the windows' frames and captions itself (there is no window
# manager on the virtual display), so screenshots show whole windows.
if ! grep -q '"Decorated"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true
  wineserver -w
fi

# The other slots: a copy of the prepared prefix each (much faster than
# making one), and a display each.
export VEMTRIX_WINE_PREFIX_0="$WINEPREFIX" VEMTRIX_WINE_DISPLAY_0="$DISPLAY"
for _wine_slot in $(seq 1 $((_wine_slots - 1))); do
  _wine_slot_prefix="$_wine_build_dir/wineprefix-$_wine_slot"
  if [ ! -f "$_wine_slot_prefix/system.reg" ]; then
    wineserver -w
    rm -rf "$_wine_slot_prefix"
    cp -a "$WINEPREFIX" "$_wine_slot_prefix"
  fi
  _wine_start_display
  export "VEMTRIX_WINE_PREFIX_$_wine_slot=$_wine_slot_prefix" "VEMTRIX_WINE_DISPLAY_$_wine_slot=:$_wine_display"
done

# Keep one wineserver per slot running and warm, so each test does not pay
# for it.
for _wine_slot in $(seq 0 $((_wine_slots - 1))); do
  _wine_slot_prefix_var="VEMTRIX_WINE_PREFIX_$_wine_slot"
  _wine_slot_display_var="VEMTRIX_WINE_DISPLAY_$_wine_slot"
  WINEPREFIX="${!_wine_slot_prefix_var}" DISPLAY="${!_wine_slot_display_var}" wineserver -p
  WINEPREFIX="${!_wine_slot_prefix_var}" DISPLAY="${!_wine_slot_display_var}" \
    wine cmd /c exit >/dev/null 2>&1 </dev/null || true
done
