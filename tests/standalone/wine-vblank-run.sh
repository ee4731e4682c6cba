#!/usr/bin/env bash
# Starts a Windows program under Wine (tools/wine-run.sh, in $WINEPREFIX) with the stand-in DXGI of
# wine-vblank-dxgi.c, so that the framework's windows repaint under Wine 8 as they do on Windows.
#   WINE_VBLANK_DXGI=<the stand-in's dxgi.dll> wine-vblank-run.sh <program.exe> [arguments...]
# Wine looks for a DLL it is told to take as native in the program's folder first: the program is
# started from the stand-in's folder (a hard link to it, or a copy), beside the stand-in and Wine's
# own DXGI under the name the stand-in hands on to (wdxgi.dll, from the prefix's system32).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
dxgi="${WINE_VBLANK_DXGI:?the stand-in DXGI built from wine-vblank-dxgi.c}"
: "${WINEPREFIX:?no Wine prefix}"
program="${1:?usage: wine-vblank-run.sh <program.exe> [arguments...]}"
shift

folder="$(dirname "$dxgi")"
[[ -f "$WINEPREFIX/drive_c/windows/system32/dxgi.dll" ]] || { echo "no DXGI in the Wine prefix $WINEPREFIX" >&2; exit 1; }
cp -f "$WINEPREFIX/drive_c/windows/system32/dxgi.dll" "$folder/wdxgi.dll"
linked="$folder/$(basename "$program")"
ln -f "$program" "$linked" 2>/dev/null || cp -f "$program" "$linked"

export WINEDLLOVERRIDES="dxgi=n,b;${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec "$here/../../tools/wine-run.sh" "$linked" "$@"
