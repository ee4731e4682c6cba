#!/usr/bin/env bash
# The standalone program's settings must survive how an on-air program really ends: a service
# manager's or a logout's SIGTERM, a terminal's Ctrl+C (SIGINT), or no warning at all (a power cut,
# here SIGKILL).
# Usage: settings-survive-test.sh <TERM|INT|KILL> <standalone executable> <x11-window-tool>
# In a throw-away home it starts the program, waits for the settings file to appear (the program
# writes it by itself within a few seconds), changes the processor state by clicking the editor's
# Engaged button, and checks that within a few seconds the settings file holds the new state,
# written to a new file that replaced the old one (the old one untouched, no temporary file left).
#   TERM, INT: the signal then ends the program within 5 s, with exit status 0, as a close request
#              would: the state and the window position (stored only when the window closes) saved.
#   KILL:      the next start takes up the changed state (and does not write the old one back).
# Needs xdotool and Xvfb (or an X display in DISPLAY).

set -u

how="${1:?usage: settings-survive-test.sh <TERM|INT|KILL> <standalone executable> <x11-window-tool>}"
app="${2:?usage: settings-survive-test.sh <TERM|INT|KILL> <standalone executable> <x11-window-tool>}"
window_tool="${3:?usage: settings-survive-test.sh <TERM|INT|KILL> <standalone executable> <x11-window-tool>}"
[[ "$how" =~ ^(TERM|INT|KILL)$ ]] || { echo "not a way to end the program: $how" >&2; exit 2; }

work="$(mktemp -d)"
source "$(dirname "$0")/standalone-common.sh"
trap 'standalone_cleanup; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP

command -v xdotool >/dev/null 2>&1 || fail "xdotool is missing (tools/install-packages.sh installs it)"
ensure_display

home="$work/home"
settings="$home/.config/TessalineK7v.settings"

# Waits up to $1 s for the settings file to hold a state other than $2; sets state and waited.
wait_for_state_other_than()
{
    local seconds="$1" old="$2"
    for ((tenth = 0; tenth < seconds * 10; ++tenth)); do
        state="$(setting "$settings" filterState)"
        if [[ -n "$state" && "$state" != "$old" ]]; then
            waited="$((tenth / 10)).$((tenth % 10))"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

start_standalone "$home"
wait_for_state_other_than 5 "" || fail "no processor state in $settings 5 s after the window showed"
first_state="$state"
# A second name for the first file keeps it (and its inode number) while the program replaces it, and
# shows whether it was ever written in place.
ln "$settings" "$work/first.settings" && cp "$settings" "$work/first.copy" || fail "cannot keep the first settings file"

replaced_not_rewritten()
{
    [[ ! "$settings" -ef "$work/first.settings" ]] || fail "the settings file was not replaced by a new one"
    cmp -s "$work/first.settings" "$work/first.copy" || fail "the settings file was rewritten in place"
    leftovers="$(find "$home/.config" -maxdepth 1 -name 'TessalineK7v*temp*' | wc -l)"
    ((leftovers == 0)) || fail "temporary files left beside the settings file: $(ls -a "$home/.config")"
}

# Nothing changes, nothing is written.
sleep 2.5
[[ "$settings" -ef "$work/first.settings" ]] && cmp -s "$settings" "$work/first.copy" \
    || fail "the settings file was written again although nothing changed"

# The Engaged button at the editor's top right switches the processing off: a change of state.
editor_origin
xdotool mousemove --window "$window" $((editor_x + 935)) $((editor_y + 25)) click 1 \
    || fail "cannot click into window $window"

if [[ "$how" == KILL ]]; then
    wait_for_state_other_than 5 "$first_state" || fail "the changed state was not written within 5 s"
    changed_state="$state"
    written_after="$waited"
    replaced_not_rewritten

    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=""

    start_standalone "$home"
    # Had the second start not taken up the changed state, it would write its own within a second or two.
    sleep 3
    [[ "$(setting "$settings" filterState)" == "$changed_state" ]] \
        || fail "after SIGKILL and a new start the settings file no longer holds the changed state"
    "$window_tool" close "$window" >/dev/null || fail "cannot send a close request to window $window"
    wait_for_end 10
    ((app_status == 0)) || fail "the second start ended with status $app_status after a close request"
    [[ "$(setting "$settings" filterState)" == "$changed_state" ]] \
        || fail "the second start did not keep the changed state"
    echo "SIGKILL after a change: the change was in the settings file ${written_after} s after the click" \
         "(a new file replacing the old one, no temporary file left) and the next start took it up"
    exit 0
fi

# Right after the click: the signal, not the regular write, may well be what saves the change.
sleep 0.2
kill -"$how" "$app_pid"
wait_for_end 5
((app_status == 0)) || fail "SIG$how ended the program with status $app_status"
state="$(setting "$settings" filterState)"
[[ -n "$state" && "$state" != "$first_state" ]] || fail "SIG$how: the changed state is not in $settings"
[[ -n "$(setting "$settings" windowX)" ]] || fail "SIG$how: the window position was not saved (the window was not closed)"
replaced_not_rewritten
echo "SIG$how: the program ended ${ended_after} s later with status 0, the changed state and the window position saved"
exit 0
