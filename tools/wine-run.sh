#!/usr/bin/env bash
# Runs a Windows program under Wine, in the given Wine prefix (or $WINEPREFIX), which is made on
# first use. The Windows build's tests start their programs through it. Without a program it makes
# the prefix and starts Wine's services in it.
#   tools/wine-run.sh [--prefix <folder>] [<program.exe> [arguments...]]
set -euo pipefail

if [[ "${1:-}" == "--prefix" ]]; then
    export WINEPREFIX="$(realpath -m "$2")"
    shift 2
fi
: "${WINEPREFIX:?no Wine prefix: give --prefix <folder> or set WINEPREFIX}"

# Debian's wine64 package puts no wine command on the PATH; its launcher lives in Wine's own folder.
wine="$(command -v wine64 || true)"
if [[ -z "$wine" ]]; then
    wine="$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)"
fi
[[ -x "$wine" ]] || { echo "no wine64 launcher (tools/build-windows.sh installs Wine)" >&2; exit 1; }

# Wine names the user's profile folder after USER; the build expects the account's own name.
USER="$(id -un)"
export USER
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine would offer to install its .NET and HTML engines in a dialog that nobody answers; nothing
# here needs them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The first start makes the prefix (some seconds); tests started at the same time wait for it.
if [[ ! -f "$WINEPREFIX/.initialised" ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [[ ! -f "$WINEPREFIX/.initialised" ]]; then
            "$wine" wineboot --init >/dev/null 2>&1
            # Its server lingers a few seconds; let it go, so that a server started below is ours.
            "$(dirname "$wine")/wineserver" -w
            touch "$WINEPREFIX/.initialised"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if (($# > 0)); then
    exec "$wine" "$@"
fi

# Without a program: start the prefix's Wine server and services now, detached from the caller's
# output, and keep them for 30 s after the last program. A test program that started them would
# hand them its output, and ctest would wait for them to end before it saw the test end.
"$(dirname "$wine")/wineserver" -p 30 </dev/null >/dev/null 2>&1 || true
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
# Wine's sound goes through ALSA's default device, which a test points at an audio server of its own
# (its ~/.asoundrc): never to a PulseAudio server that the machine may be running.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f </dev/null >/dev/null 2>&1
