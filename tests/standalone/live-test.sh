#!/usr/bin/env bash
# Puts the standalone program on air on a machine without sound hardware and checks what comes out.
#
# Usage: live-test.sh <route> <standalone executable> <x11-window-tool> <live-tool> [seconds, default 60]
#   route         alsa: the program uses ALSA's default device, which ~/.asoundrc routes to the JACK
#                       server (libasound2-plugins' jack PCM type);
#                 jack: the program uses its JACK device type ("system" as its device).
#   x11-window-tool, live-tool: the test tools built in build/tests.
#   seconds       how much programme is played (the synthetic music mix of the engine tests).
#
# It starts its own JACK server (the dummy driver, 48 kHz, 512-sample periods, paced in real time, no
# hardware) under a name of its own, in a home folder of its own (HOME, XDG_CONFIG_HOME and
# XDG_RUNTIME_DIR point there, so nothing of the user's is read or touched), and, when DISPLAY is
# empty, its own virtual display. It writes the program's settings file beforehand (input not muted,
# the route's audio set-up), starts the program, connects a player to the program's JACK input ports
# and a recorder to its output ports, and plays the programme. Meanwhile it takes two screenshots a
# second apart: the meters must move. It then closes the program with a close request and checks:
#   - the recording: integrated loudness after the first LIVE_SETTLE_SECONDS (default 10) of it within
#     LIVE_LUFS_WINDOW (default 1.5) LU of -16 LUFS, the default LUFS Target; true peak under -1 dBTP,
#     the default True Peak ceiling; sounding for the programme's length (less the second or two of
#     it that plays before the player's ports are connected and after its end), with dropouts (10 ms
#     or more of silence) in between lasting LIVE_MAX_DROPOUT_SECONDS (default 2 % of the programme)
#     at most: on a machine loaded three to four times over, ALSA's route to JACK lost about 1 % of
#     the programme in a few dozen dropouts, the JACK route hardly any;
#   - the JACK server reported at most LIVE_MAX_XRUNS (default: two per second of programme, about 2 %
#     of the periods) xruns in which one of the program's JACK clients (two through ALSA: playback and
#     capture) had not finished its period: a program too slow for real time misses nearly every
#     period, while a machine loaded three to four times over made up to 60 a minute (the server's own
#     xruns are printed as well);
#   - the program ended with status 0 and its settings file holds the audio set-up, the input not
#     muted, and the processor state.
# LIVE_SKIP_METERS, when set, leaves out the screenshots and the meter check, and only that: its value
# says why (where the program's window cannot repaint itself), and the figures line prints it.
# It prints the figures on one line beginning "live <route>:". Everything it started is stopped
# when it ends, also on failure. The files of the run are kept in LIVE_KEEP (a folder) when set.
#
# For the Windows program under Wine, these variables say what differs:
#   STANDALONE_LAUNCHER   a program that starts the executable (with HOME and JACK_DEFAULT_SERVER
#                         as this script exports them; the route's audio must reach the same server)
#   STANDALONE_SETTINGS   the program's settings file (default $HOME/.config/TessalineK7v.settings),
#                         written before the start and checked after the end
#   STANDALONE_AUDIO_SETUP the DEVICESETUP element written into that file (default: the route's
#                         ALSA or JACK device); "none" writes no audio set-up
# Exported for the launcher: HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, JACK_DEFAULT_SERVER, DISPLAY.
# The program's JACK ports are those of clients other than the server's own ("system"), the player
# and the recorder, in the order jack_lsp lists them.
#
# Needs jackd (jackd2), jack_lsp, jack_connect, jack_wait, jack-play and jack-record (jack-tools),
# libasound2-plugins for the alsa route, xdotool, and Xvfb when there is no display.

set -u

usage="usage: live-test.sh <alsa|jack> <standalone executable> <x11-window-tool> <live-tool> [seconds]"
route="${1:?$usage}"
app="${2:?$usage}"
window_tool="${3:?$usage}"
live_tool="${4:?$usage}"
seconds="${5:-60}"
[[ "$route" == alsa || "$route" == jack ]] || { echo "$usage" >&2; exit 2; }

settle_seconds="${LIVE_SETTLE_SECONDS:-10}"
lufs_window="${LIVE_LUFS_WINDOW:-1.5}"
max_xruns="${LIVE_MAX_XRUNS:-$((seconds * 2))}"
max_dropout_seconds="${LIVE_MAX_DROPOUT_SECONDS:-$(awk -v s="$seconds" 'BEGIN { print s / 50 }')}"
target_lufs=-16
ceiling_dbtp=-1

work="$(mktemp -d)"
source "$(dirname "$0")/standalone-common.sh"

server_pid=""
player_pid=""
recorder_pid=""

cleanup()
{
    for pid in "$player_pid" "$recorder_pid"; do
        [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    standalone_cleanup
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null
        for ((tenth = 0; tenth < 50; ++tenth)); do
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    if [[ -n "${LIVE_KEEP:-}" ]]; then
        mkdir -p "$LIVE_KEEP" && cp -r "$work"/. "$LIVE_KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

for tool in jackd jack_lsp jack_connect jack_wait jack-play jack-record xdotool; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/install-packages.sh installs it)"
done
for tool in "$app" "$window_tool" "$live_tool"; do
    [[ -x "$tool" ]] || fail "not an executable: $tool"
done

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$work/runtime"
export JACK_DEFAULT_SERVER="tessaline-live-$route-$$"
export JACK_NO_AUDIO_RESERVATION=1
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
settings="${STANDALONE_SETTINGS:-$XDG_CONFIG_HOME/TessalineK7v.settings}"

ensure_display

# --- the audio server
jackd --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
server_pid=$!
jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "the JACK server did not start: $(cat "$work/jackd.log")"

# --- the program's settings, the programme
case "$route" in
    alsa)
        # The jack PCM type wants each direction's channels listed with a port to connect them to:
        # Wine's ALSA driver is refused a device whose lists are empty. The server's own ports are
        # the dummy driver's, which play nothing and record silence, so they add nothing to what the
        # recorder and the player connect beside them.
        cat >"$HOME/.asoundrc" <<'ASOUNDRC'
pcm.!default {
    type jack
    playback_ports { 0 system:playback_1 1 system:playback_2 }
    capture_ports { 0 system:capture_1 1 system:capture_2 }
}
ASOUNDRC
        default_setup='<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Default ALSA Output" audioInputDeviceName="Default ALSA Input" audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>'
        ;;
    jack)
        default_setup='<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>'
        ;;
esac
audio_setup="${STANDALONE_AUDIO_SETUP:-$default_setup}"
mkdir -p "$(dirname "$settings")"
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PROPERTIES>'
    echo '  <VALUE name="shouldMuteInput" val="0"/>'
    [[ "$audio_setup" != none ]] && echo "  <VALUE name=\"audioSetup\">$audio_setup</VALUE>"
    echo '</PROPERTIES>'
} >"$settings"

"$live_tool" programme "$work/programme.wav" "$seconds" || fail "cannot write the programme"

# --- the program, and its ports once it has opened its device
start_standalone "$HOME"

program_ports()
{
    # jack_lsp -p prints each port, then a line of its properties.
    jack_lsp -p 2>/dev/null | awk -v want="$1" '
        /^[^ \t]/ { port = $0; next }
        /properties:/ && port !~ /^(system|tessaline-player|jack-record-[0-9]+):/ && index($0, want ",") { print port }'
}
for ((tenth = 0; tenth < 150; ++tenth)); do
    mapfile -t outputs < <(program_ports output)
    mapfile -t inputs < <(program_ports input)
    ((${#outputs[@]} >= 2 && ${#inputs[@]} >= 2)) && break
    kill -0 "$app_pid" 2>/dev/null || fail "the standalone program ended by itself"
    sleep 0.1
done
((${#outputs[@]} >= 2 && ${#inputs[@]} >= 2)) \
    || fail "the program has not opened 2 inputs and 2 outputs on the JACK server within 15 s; ports: $(jack_lsp | tr '\n' ' ')"

# --- record, play, look at the meters
# The player and the recorder move the audio to and from their files in threads of their own; on a
# busy machine these fall behind their ring buffers' 85 ms default (the recorder then gives up). The
# player ends when it has read its file, dropping what its ring buffer still holds: 0.34 s at most.
record_seconds=$((seconds + 8))
jack-record -b 262144 -n 2 -t "$record_seconds" "$work/recording.wav" >"$work/recorder.log" 2>&1 &
recorder_pid=$!
for ((tenth = 0; tenth < 50; ++tenth)); do
    mapfile -t recorder_ports < <(jack_lsp 2>/dev/null | grep '^jack-record[^:]*:in_')
    ((${#recorder_ports[@]} >= 2)) && break
    sleep 0.1
done
((${#recorder_ports[@]} >= 2)) || fail "the recorder has no input ports: $(cat "$work/recorder.log")"
jack_connect "${outputs[0]}" "${recorder_ports[0]}" && jack_connect "${outputs[1]}" "${recorder_ports[1]}" \
    || fail "cannot connect the program's outputs to the recorder"

jack-play -b 16384 -n tessaline-player -u "$work/programme.wav" >"$work/player.log" 2>&1 &
player_pid=$!
for ((tenth = 0; tenth < 50; ++tenth)); do
    mapfile -t player_ports < <(jack_lsp 2>/dev/null | grep '^tessaline-player:')
    ((${#player_ports[@]} >= 2)) && break
    sleep 0.01
done
((${#player_ports[@]} >= 2)) || fail "the player has no output ports: $(cat "$work/player.log")"
jack_connect "${player_ports[0]}" "${inputs[0]}" && jack_connect "${player_ports[1]}" "${inputs[1]}" \
    || fail "cannot connect the player to the program's inputs"
started=$SECONDS

# The meters: the input levels, the band dynamics and the limiter and leveller in the editor's
# middle third, on the page the program opens with.
skip_meters="${LIVE_SKIP_METERS:-}"
if [[ -z "$skip_meters" ]]; then
    sleep $((seconds / 3))
    editor_origin
    meters_x=$((editor_x + 10)) meters_y=$((editor_y + 95)) meters_width=980 meters_height=430
    "$window_tool" shot "$window" "$work/meters-1.png" >/dev/null || fail "cannot take a screenshot"
    sleep 1
    "$window_tool" shot "$window" "$work/meters-2.png" >/dev/null || fail "cannot take a screenshot"
    moved="$("$live_tool" differ "$work/meters-1.png" "$work/meters-2.png" "$meters_x" "$meters_y" "$meters_width" "$meters_height")" \
        || fail "cannot compare the screenshots"
    meters="${moved} pixels changed between two screenshots 1 s apart"
else
    meters="not checked: ${skip_meters}"
fi

wait "$recorder_pid"
recorder_pid=""
wait "$player_pid" 2>/dev/null
player_pid=""
played=$((SECONDS - started))

# --- the program's end and its settings
kill -0 "$app_pid" 2>/dev/null || fail "the standalone program ended by itself while playing"
"$window_tool" close "$window" >/dev/null || fail "cannot send a close request to window $window"
wait_for_end 10
((app_status == 0)) || fail "the program ended with status $app_status after the close request"

# The server names each client that missed its deadline; the program's are the ones not ours.
server_xruns="$(grep -c 'Process XRun' "$work/jackd.log")"
xruns="$(grep 'JackEngine::XRun: client = ' "$work/jackd.log" | grep -cv 'client = \(jack-record-[0-9]*\|tessaline-player\) ')"
figures="$("$live_tool" measure "$work/recording.wav" "$settle_seconds")" \
    || fail "cannot measure the recording; the recorder said: $(cat "$work/recorder.log")"
read -r _ sounding _ _ dropouts _ dropout_seconds _ _ integrated _ _ true_peak _ _ sample_peak _ <<<"$figures"

echo "live $route: ${seconds} s of programme played in ${played} s; output sounding ${sounding:-0} s with ${dropouts:-?} dropouts of 10 ms or more lasting ${dropout_seconds:-?} s (at most ${max_dropout_seconds})," \
     "integrated ${integrated:-?} LUFS after ${settle_seconds} s (target ${target_lufs} +/- ${lufs_window})," \
     "true peak ${true_peak:-?} dBTP (ceiling ${ceiling_dbtp}), sample peak ${sample_peak:-?} dBFS;" \
     "xruns of the program ${xruns} (at most ${max_xruns}), of the server ${server_xruns}; meters: ${meters}"

problems=()
awk -v s="${sounding:-0}" -v want="$seconds" 'BEGIN { exit !(s + 0 >= want - 3) }' \
    || problems+=("the output sounded for ${sounding:-0} s, more than 3 s less than the ${seconds} s played")
awk -v d="${dropout_seconds:-999}" -v m="$max_dropout_seconds" 'BEGIN { exit !(d + 0 <= m + 0) }' \
    || problems+=("the output has ${dropouts:-?} dropouts (10 ms or more of silence) lasting ${dropout_seconds:-?} s")
awk -v l="${integrated:--inf}" -v t="$target_lufs" -v w="$lufs_window" 'BEGIN { d = l - t; exit !(d <= w && -d <= w) }' \
    || problems+=("the integrated loudness ${integrated:-?} LUFS is not within ${lufs_window} LU of ${target_lufs}")
awk -v p="${true_peak:-0}" -v c="$ceiling_dbtp" 'BEGIN { exit !(p + 0 < c) }' \
    || problems+=("the true peak ${true_peak:-?} dBTP is not under ${ceiling_dbtp} dBTP")
((xruns <= max_xruns)) || problems+=("the JACK server reported ${xruns} xruns of the program: $(grep XRun "$work/jackd.log" | head -n 5)")
[[ -n "$skip_meters" ]] || ((moved > 0)) || problems+=("the meters did not move (the screenshots are in the kept files with LIVE_KEEP)")

grep -q '<DEVICESETUP' "$settings" || problems+=("the settings file holds no audio set-up")
grep -q '<VALUE name="shouldMuteInput" val="0"/>' "$settings" || problems+=("the settings file does not hold the input unmuted")
[[ -n "$(setting "$settings" filterState)" ]] || problems+=("the settings file holds no processor state")
if [[ "$audio_setup" != none ]]; then
    device_type="$(sed -n 's/.*deviceType="\([^"]*\)".*/\1/p' <<<"$audio_setup")"
    grep -q "deviceType=\"$device_type\"" "$settings" || problems+=("the settings file's audio set-up is not the $device_type device any more")
fi

if ((${#problems[@]} > 0)); then
    printf '%s\n' "${problems[@]}" >&2
    fail "the live test through $route failed"
fi
exit 0
