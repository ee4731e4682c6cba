#!/usr/bin/env bash
# Starts the standalone program in a throw-away home folder, checks that it comes up (its window
# appears when the X tools to look for it are installed) and stays up, then ends it.
# Usage: standalone-smoke.sh <standalone executable> [seconds to stay up, default 5]
# Needs an X display; run it under xvfb-run where there is none.

set -u

app="${1:?usage: standalone-smoke.sh <standalone executable> [seconds]}"
seconds="${2:-5}"

if [[ ! -x "$app" ]]; then
    echo "not an executable: $app" >&2
    exit 1
fi

if [[ -z "${DISPLAY:-}" ]]; then
    echo "no X display (run under xvfb-run)" >&2
    exit 1
fi

work="$(mktemp -d)"
pid=""

cleanup()
{
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The program finds no sound card on a build machine; complaining about that is fine, dying is not.
HOME="$work" XDG_CONFIG_HOME="$work/.config" "$app" >"$work/output.log" 2>&1 &
pid=$!

# Look for the window with whichever X tool is installed; without one, staying up must do.
window_seen=no
find_window=""
if command -v xdotool >/dev/null 2>&1; then
    find_window="xdotool search --name ^TessalineK7v$"
elif command -v xwininfo >/dev/null 2>&1; then
    find_window="xwininfo -root -tree"
fi

window_found()
{
    local listing
    listing="$($find_window 2>/dev/null)" || return 1
    [[ $find_window == xdotool* ]] && [[ -n "$listing" ]] && return 0
    grep -q '"TessalineK7v"' <<<"$listing"
}

# A slow (sanitizer) build may take a while to show its window: wait up to 30 s more for it.
for ((tenth = 0; tenth < (seconds + 30) * 10; ++tenth)); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        echo "the standalone program ended by itself after about $((tenth / 10)) s with status $status" >&2
        cat "$work/output.log" >&2
        exit 1
    fi

    if [[ -n "$find_window" && $window_seen == no ]] && window_found; then
        window_seen=yes
    fi

    if ((tenth >= seconds * 10)) && [[ -z "$find_window" || $window_seen == yes ]]; then
        break
    fi

    sleep 0.1
done

if [[ -n "$find_window" && $window_seen == no ]]; then
    echo "the standalone program stayed up but showed no window named TessalineK7v" >&2
    cat "$work/output.log" >&2
    exit 1
fi

up_for=$((tenth / 10))
kill -TERM "$pid" 2>/dev/null
for ((tenth = 0; tenth < 50; ++tenth)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

echo "the standalone program stayed up for ${up_for} s (window seen: $window_seen)"
exit 0
