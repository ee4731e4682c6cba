# Shared by the standalone program's tests in this folder (sourced, not run). The caller sets
#   app            the standalone executable
#   window_tool    tests/host/x11-window-tool
#   work           a throw-away folder the caller removes
# and calls standalone_cleanup from its EXIT trap. STANDALONE_LAUNCHER, when set, starts the
# executable (tools/wine-run.sh for the Windows program).

# The editor's size in the window, and what the framework's standalone window adds around it when no
# window manager gives it a frame (see tests/host/standalone-smoke.sh).
editor_width=1000
editor_height=710
window_border=4

app_pid=""
own_display_pid=""

fail()
{
    echo "$*" >&2
    if [[ -s "$work/output.log" ]]; then
        echo "--- the program's output:" >&2
        tail -n 40 "$work/output.log" >&2
    fi
    exit 1
}

standalone_cleanup()
{
    if [[ -n "$app_pid" ]] && kill -0 "$app_pid" 2>/dev/null; then
        kill -KILL "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
    fi
    app_pid=""
    if [[ -n "$own_display_pid" ]]; then
        kill "$own_display_pid" 2>/dev/null
        wait "$own_display_pid" 2>/dev/null
        own_display_pid=""
    fi
}

# Without a display, starts a virtual one of our own: Xvfb picks a free display number itself
# (-displayfd, counting up from :0, while xvfb-run -a counts up from :99), so tests doing this may
# run side by side, and beside those on xvfb-run. It does not reset when its last client
# leaves, or it would forget the window-manager atoms made before the program starts.
ensure_display()
{
    if [[ -n "${DISPLAY:-}" ]]; then
        return
    fi
    command -v Xvfb >/dev/null 2>&1 || fail "Xvfb is missing (tools/install-packages.sh installs it)"
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    own_display_pid=$!
    for ((tenth = 0; tenth < 100; ++tenth)); do
        if grep -q '^[0-9]' "$work/display" 2>/dev/null; then
            export DISPLAY=":$(head -n 1 "$work/display")"
            return
        fi
        kill -0 "$own_display_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# Starts the program with HOME (and the configuration home) in $1 and waits up to 40 s for its
# window; sets app_pid and window. Its output goes to $work/output.log.
start_standalone()
{
    local home="$1"
    mkdir -p "$home/.config"
    "$window_tool" wm-atoms || fail "cannot create the window-manager protocol atoms"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" ${STANDALONE_LAUNCHER:+"$STANDALONE_LAUNCHER"} "$app" \
        >>"$work/output.log" 2>&1 &
    app_pid=$!
    window=""
    for ((tenth = 0; tenth < 400; ++tenth)); do
        kill -0 "$app_pid" 2>/dev/null || fail "the standalone program ended by itself while starting"
        window="$(xdotool search --onlyvisible --name '^TessalineK7v$' 2>/dev/null | head -n 1)"
        if [[ -n "$window" ]]; then
            # Time to draw the editor before anyone looks at it or clicks on it.
            sleep 2
            return
        fi
        sleep 0.1
    done
    fail "the standalone program showed no window named TessalineK7v within 40 s"
}

# The editor's top-left corner in the window: a 26-pixel title bar above it, and below that the
# notice that input is muted when it is.
editor_origin()
{
    local geometry
    geometry="$(xdotool getwindowgeometry --shell "$window")" || fail "cannot read the geometry of window $window"
    local HEIGHT=""
    eval "$(grep -E '^HEIGHT=[0-9]+$' <<<"$geometry")"
    editor_x=$window_border
    editor_y=$((HEIGHT - window_border - editor_height))
}

# Waits up to $1 seconds for the program to end; sets app_status (or fails when it does not end).
wait_for_end()
{
    local seconds="$1"
    for ((tenth = 0; tenth < seconds * 10; ++tenth)); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the standalone program was still running $seconds s later"
    wait "$app_pid"
    app_status=$?
    app_pid=""
    ended_after="$((tenth / 10)).$((tenth % 10))"
}

# The value of one entry of the settings file (its attribute form), empty when absent.
setting()
{
    sed -n "s/.*<VALUE name=\"$2\" val=\"\\([^\"]*\\)\".*/\\1/p" "$1" 2>/dev/null | head -n 1
}
