#!/usr/bin/env bash
# Guards the engine's speed where a shared machine cannot disturb the measure: counts, under
# callgrind, the instructions the processing model's step takes per stereo sample in
# bench/model_profile, for both programmes (the synthetic music at the defaults, and the busy
# programme: hot music into a loud target with the tone controls moving) and both forms (the wide
# AVX2+FMA form and the --baseline form), and fails when a count rises more than 2 % above the
# figure recorded in tools/instruction-counts.txt.
#
#     bash tools/check-instruction-counts.sh [BUILD_DIR]            check (BUILD_DIR defaults to build)
#     bash tools/check-instruction-counts.sh [BUILD_DIR] --record   count and write the figures file
#
# The figures belong to a Release build of this tree with Debian 12's compiler and C library: a change
# that makes the engine cheaper or dearer on purpose is committed with the figures recorded again
# (--record), and the commit says why they moved. On a processor without AVX2 and FMA the wide form
# cannot run; its half of the check is skipped, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
record=false
for argument in "$@"; do
    case "$argument" in
        --record) record=true ;;
        *) build="$argument" ;;
    esac
done

figures=tools/instruction-counts.txt
profile="$build/bench/model_profile"
allowedRise=2 # per cent

if [ ! -x "$profile" ]; then
    echo "no $profile: build the bench first (cmake --build $build --target model_profile)" >&2
    exit 1
fi
if ! command -v valgrind > /dev/null; then
    echo "valgrind is missing: bash tools/install-packages.sh installs it" >&2
    exit 1
fi

# Each programme's run: the seconds counted and the lead-in before them (run at full speed, outside
# valgrind), long enough for the engine's slow followers to have left their starting values: in the
# busy programme the bass equaliser's gain moves from 6.5 s on, and 8 s starts a loud bar where the
# limiter works, so the counted part costs what the programme costs later on too.
declare -A runArguments=(
    [music]="0.5 --skip 1"
    [busy]="1 --skip 8 --busy"
)
programmes=(music busy)

forms=(baseline)
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
    forms=(wide baseline)
else
    echo "this processor has no AVX2 and FMA: the wide form's counts are not checked here"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() # programme form: writes the instructions per stereo sample to $work/programme.form
{
    local programme=$1 form=$2
    local options=${runArguments[$programme]}
    if [ "$form" = baseline ]; then options="$options --baseline"; fi
    # The lead-in at full speed first; callgrind then counts from where it left the model.
    # shellcheck disable=SC2086 # the options are words
    "$profile" $options --save-lead-in "$work/$programme.$form.lead"
    # shellcheck disable=SC2086
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/dev/null \
        --toggle-collect='tessaline::ProcessingModel::step(*' "$profile" $options --lead-in "$work/$programme.$form.lead" \
        > "$work/$programme.$form.out" 2> "$work/$programme.$form.err"
    local instructions samples
    instructions=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$programme.$form.err")
    samples=$(sed -n 's/^\([0-9]*\) stereo samples counted.*/\1/p' "$work/$programme.$form.out")
    if [ -z "$instructions" ] || [ -z "$samples" ] || [ "$samples" -eq 0 ]; then
        echo "no count for $programme ($form):" >&2
        cat "$work/$programme.$form.err" >&2
        return 1
    fi
    awk -v i="$instructions" -v n="$samples" 'BEGIN { printf "%.1f\n", i / n }' > "$work/$programme.$form"
}

# As many runs at once as there are processors; each is one process.
jobs=$(nproc)
pids=()
for programme in "${programmes[@]}"; do
    for form in "${forms[@]}"; do
        count "$programme" "$form" &
        pids+=($!)
        if [ "${#pids[@]}" -ge "$jobs" ]; then
            wait "${pids[0]}"
            pids=("${pids[@]:1}")
        fi
    done
done
for pid in "${pids[@]}"; do wait "$pid"; done

if $record; then
    {
        echo "# Instructions per stereo sample in the processing model's step, counted by"
        echo "# tools/check-instruction-counts.sh (callgrind over bench/model_profile, Release build)."
        echo "# The check fails when a count rises more than $allowedRise % above its figure here. To record"
        echo "# new figures on purpose: bash tools/check-instruction-counts.sh build --record, on a"
        echo "# processor with AVX2 and FMA, and commit this file with the change that moved them."
        echo "# programme  form  instructions"
        for programme in "${programmes[@]}"; do
            for form in wide baseline; do
                if [ -f "$work/$programme.$form" ]; then
                    echo "$programme $form $(cat "$work/$programme.$form")"
                else
                    # Kept from the file when this processor could not count it.
                    awk -v p="$programme" -v f="$form" '$1 == p && $2 == f' "$figures" 2> /dev/null
                fi
            done
        done
    } > "$work/figures"
    mv "$work/figures" "$figures"
    cat "$figures"
    exit 0
fi

failed=0
for programme in "${programmes[@]}"; do
    for form in "${forms[@]}"; do
        counted=$(cat "$work/$programme.$form")
        recorded=$(awk -v p="$programme" -v f="$form" '$1 == p && $2 == f { print $3 }' "$figures")
        if [ -z "$recorded" ]; then
            echo "$programme ($form): $counted instructions per stereo sample, no figure recorded in $figures"
            failed=1
            continue
        fi
        verdict=$(awk -v c="$counted" -v r="$recorded" -v a="$allowedRise" \
            'BEGIN { printf "%+.2f %% ", 100 * (c - r) / r; print (c > r * (1 + a / 100) ? "TOO HIGH" : "ok") }')
        echo "$programme ($form): $counted instructions per stereo sample against $recorded recorded: $verdict"
        case "$verdict" in *"TOO HIGH") failed=1 ;; esac
    done
done

if [ "$failed" -ne 0 ]; then
    echo "An instruction count rose more than $allowedRise % above its recorded figure (or has none). If the" >&2
    echo "change is meant to cost more, record the figures again: bash $0 $build --record" >&2
fi
exit "$failed"
