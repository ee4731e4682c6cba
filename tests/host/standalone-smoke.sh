#!/usr/bin/env bash
# Starts the standalone program in a throw-away home folder and checks that it comes up, shows the
# editor at its opening size, draws it, stays up, and ends by itself - with a clean exit status and
# its settings saved - within a few seconds of a normal close request.
# Usage: standalone-smoke.sh <standalone executable> <x11-window-tool> <screenshot.png> [seconds to stay up, default 5]
#        standalone-smoke.sh --check-picture <x11-window-tool> <screenshot.png>
# The second form only checks a screenshot of the window taken before (this test's own, or one made
# by hand to see that the check catches what it must).
# Needs an X display (run it under xvfb-run where there is none) and xdotool. No window manager is
# needed: the close request goes straight to the program's window, as a window manager sends it.
# The Windows program runs the same way under Wine; these variables tell where things are then:
#   STANDALONE_LAUNCHER   a program that starts the executable (tools/wine-run.sh with WINEPREFIX)
#   STANDALONE_SETTINGS   the program's settings file (removed before the start)
#   STANDALONE_PRESETS    the presets folder that loading the program creates
#   STANDALONE_QUIT_SECONDS  how long it may take to end after the close request (default 5)
# A virtual display must not reset when its last client leaves (Xvfb -noreset), or it forgets the
# protocol atoms made before the program starts.

set -u

# The editor opens at its design size in a fresh home (no stored scale).
editor_width=1000
editor_height=710

# What the framework's standalone window puts around the editor when no window manager adds a
# frame: a 4-pixel border on every side (the editor is resizable, so the window is too), its own
# 26-pixel title bar with the options button, and a 30-pixel notice that audio input is muted,
# which a fresh home always shows because the program takes input and output.
border=4
title_bar=26
input_muted_notice=30
editor_x=$border
editor_y=$((border + title_bar + input_muted_notice))

# What the editor must show, judged on the screenshot. Most of its area is drawn in the editor's
# own palette (backgrounds, panels, meter wells, frames, captions, the accent and the amber of the
# warning zone); text edges, knob shading and the artwork are the rest. A window drawn over it, a
# page left black or in another colour scheme brings the share down.
palette_colours=424242,13161a,2d2d2d,3682d9,b9b9be,51575e,fcb83f
minimum_palette_share=850 # per mille; about 960 on every page
# The tab bar's three names, each in a box inside its tab (x,y,width,height inside the editor, its
# left column clear of the text): where the text's pixels lie ("x,y widthxheight" inside the
# editor, as the Linux build draws it) and at least how many groups of columns they make (letters,
# some touching each other). Windows draws the same font a little smaller (PROCESSING 68x8 at
# 12,75), hence label_slack pixels on each edge.
tab_labels=(
    "6,67,80,24 8,73 76x11 5"     # PROCESSING
    "89,67,60,24 90,73 58x10 3"   # ENHANCE
    "152,67,67,24 154,73 63x11 3" # LOUDNESS
)
label_slack=6

# Checks the editor's part of a screenshot of the standalone window; says what is wrong if anything.
check_picture()
{
    local tool="$1" picture="$2" looked
    looked="$("$tool" look "$picture" "$editor_x" "$editor_y" "$editor_width" "$editor_height" \
              "$palette_colours" "${tab_labels[@]%% *}")" || { echo "cannot look at $picture"; return 1; }

    local share
    share="$(sed -n 's/^palette \([0-9]*\)$/\1/p' <<<"$looked")"
    if [[ -z "$share" ]] || ((share < minimum_palette_share)); then
        echo "only ${share:-?} per mille of the editor's part of $picture is in the editor's colours" \
             "(at least $minimum_palette_share expected): something else covers or replaces it"
        return 1
    fi

    local label box position size letters found_position found_size groups ex ey ew eh fx fy fw fh
    for label in "${tab_labels[@]}"; do
        read -r box position size letters <<<"$label"
        read -r _ _ found_position found_size _ groups <<<"$(grep "^ink $box " <<<"$looked")"
        IFS=',x' read -r ex ey ew eh <<<"$position,$size"
        IFS=',x' read -r fx fy fw fh <<<"$found_position,${found_size:-}"
        if [[ "$found_position" == none || -z "$fh" ]] \
            || (((fx - ex) ** 2 > label_slack ** 2 || (fy - ey) ** 2 > label_slack ** 2
                 || (fx + fw - ex - ew) ** 2 > label_slack ** 2 || (fy + fh - ey - eh) ** 2 > label_slack ** 2
                 || ${groups:-0} < letters)); then
            echo "the tab name expected at $position $size (inside the editor, in at least $letters letters) is" \
                 "not there in $picture: found ${found_position:-nothing} ${found_size:-}${groups:+ in $groups}"
            return 1
        fi
    done

    echo "palette share ${share} per mille, tab names in place"
}

if [[ "${1:-}" == "--check-picture" ]]; then
    window_tool="${2:?usage: standalone-smoke.sh --check-picture <x11-window-tool> <screenshot.png>}"
    picture="${3:?usage: standalone-smoke.sh --check-picture <x11-window-tool> <screenshot.png>}"
    check_picture "$window_tool" "$picture" && exit 0
    exit 1
fi

app="${1:?usage: standalone-smoke.sh <standalone executable> <x11-window-tool> <screenshot.png> [seconds]}"
window_tool="${2:?usage: standalone-smoke.sh <standalone executable> <x11-window-tool> <screenshot.png> [seconds]}"
screenshot="${3:?usage: standalone-smoke.sh <standalone executable> <x11-window-tool> <screenshot.png> [seconds]}"
seconds="${4:-5}"

# How long the program may take to end after the close request.
seconds_to_quit="${STANDALONE_QUIT_SECONDS:-5}"

for tool in "$app" "$window_tool"; do
    if [[ ! -x "$tool" ]]; then
        echo "not an executable: $tool" >&2
        exit 1
    fi
done

if ! command -v xdotool >/dev/null 2>&1; then
    echo "xdotool is missing (tools/install-packages.sh installs it)" >&2
    exit 1
fi

if [[ -z "${DISPLAY:-}" ]]; then
    echo "no X display (run under xvfb-run)" >&2
    exit 1
fi

work="$(mktemp -d)"
pid=""
settings="${STANDALONE_SETTINGS:-$work/.config/TessalineK7v.settings}"
presets="${STANDALONE_PRESETS:-$work/.config/TolvaAudio/TessalineK7v/Presets}"

cleanup()
{
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "$*" >&2
    if [[ -s "$work/output.log" ]]; then
        echo "--- the program's output:" >&2
        cat "$work/output.log" >&2
    fi
    exit 1
}

# Check that the program is still running; report how it ended if not.
still_running()
{
    kill -0 "$pid" 2>/dev/null && return 0
    wait "$pid"
    local status=$?
    pid=""
    fail "the standalone program ended by itself ($1) with status $status"
}

rm -f "$screenshot" "$settings"

# Without a window manager the framework finds no WM_DELETE_WINDOW atom when it starts and then
# does not take part in the close protocol: make the atoms first, as a window manager would have.
"$window_tool" wm-atoms || fail "cannot create the window-manager protocol atoms"

# The program finds no sound card on a build machine; complaining about that is fine, dying is not.
HOME="$work" XDG_CONFIG_HOME="$work/.config" ${STANDALONE_LAUNCHER:+"$STANDALONE_LAUNCHER"} "$app" >"$work/output.log" 2>&1 &
pid=$!

# A slow (sanitizer) build may take a while to show its window: wait up to 30 s more for it, and
# give it 2 s from then to draw the editor before looking at it.
window=""
window_at=0
for ((tenth = 0; tenth < (seconds + 32) * 10; ++tenth)); do
    still_running "after about $((tenth / 10)) s"

    if [[ -z "$window" ]]; then
        found="$(xdotool search --onlyvisible --name '^TessalineK7v$' 2>/dev/null)"
        if [[ -n "$found" ]]; then
            if (($(wc -l <<<"$found") != 1)); then
                fail "more than one window named TessalineK7v is showing: $(tr '\n' ' ' <<<"$found")"
            fi
            window="$found"
            window_at=$tenth
        fi
    fi

    if [[ -n "$window" ]] && ((tenth >= seconds * 10 && tenth >= window_at + 20)); then
        break
    fi

    sleep 0.1
done

[[ -n "$window" ]] || fail "the standalone program stayed up but showed no window named TessalineK7v"
up_for=$((tenth / 10))

# The window's size is the editor's opening size plus the standalone window's own parts.
geometry="$(xdotool getwindowgeometry --shell "$window")" || fail "cannot read the geometry of window $window"
WIDTH="" HEIGHT=""
eval "$(grep -E '^(WIDTH|HEIGHT)=[0-9]+$' <<<"$geometry")"
expected_width=$((border + editor_width + border))
expected_height=$((border + title_bar + input_muted_notice + editor_height + border))
if [[ "$WIDTH" != "$expected_width" || "$HEIGHT" != "$expected_height" ]]; then
    fail "the window is ${WIDTH}x${HEIGHT}, expected ${expected_width}x${expected_height}" \
         "(a ${editor_width}x${editor_height} editor in the standalone window)"
fi

# The picture of the whole window is kept for people to look at; the editor's part of it must show
# more than a blank fill (the pages have text, knobs and meters in many shades), mostly in the
# editor's own colours, with the tab names in place.
shot="$("$window_tool" shot "$window" "$screenshot" "$editor_x" "$editor_y" "$editor_width" "$editor_height")" \
    || fail "cannot take a screenshot of window $window"
colours="$(sed -n 's/^size [0-9]*x[0-9]* colours \([0-9]*\)$/\1/p' <<<"$shot")"
if [[ -z "$colours" || ! -s "$screenshot" ]]; then
    fail "the screenshot tool gave no picture: $shot"
fi
if ((colours < 16)); then
    fail "the editor's part of the window shows only $colours colour(s); see $screenshot"
fi
looked="$(check_picture "$window_tool" "$screenshot")" || fail "$looked"

# A normal quit request: what a window manager sends when the window's close button is pressed.
still_running "before the close request"
"$window_tool" close "$window" || fail "cannot send a close request to window $window"

for ((tenth = 0; tenth < seconds_to_quit * 10; ++tenth)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if kill -0 "$pid" 2>/dev/null; then
    fail "the standalone program was still running ${seconds_to_quit} s after the close request"
fi

wait "$pid"
status=$?
pid=""
if ((status != 0)); then
    fail "the standalone program ended with status $status after the close request"
fi

# Closing normally stores the processor's state in the program's settings file.
if ! grep -q 'name="filterState"' "$settings" 2>/dev/null; then
    fail "the program ended but did not save its state to $settings"
fi

if [[ ! -d "$presets" ]]; then
    fail "the program ran but there is no presets folder $presets"
fi

echo "the standalone program stayed up for ${up_for} s showing a ${WIDTH}x${HEIGHT} window" \
     "($colours colours in the editor, $looked; screenshot $screenshot) and quit $((tenth / 10)).$((tenth % 10)) s after the close request"
exit 0
