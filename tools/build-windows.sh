#!/usr/bin/env bash
# Builds the Windows deliverables on Debian: the VST3 plug-in bundle and the standalone program for
# 64-bit Windows, cross-compiled with MinGW-w64 and linked statically, so that both load nothing but
# Windows' own DLLs. Installs the Debian packages it needs (with sudo when not run as root).
#
#   tools/build-windows.sh [--test] [build folder, default build-windows]
#
# The deliverables land in <build folder>/TessalineK7v_artefacts/Release/: VST3/TessalineK7v.vst3
# (the bundle folder) and Standalone/TessalineK7v.exe. With --test it also builds the Windows test
# programs and runs them under Wine on a virtual display.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
run_tests=0
build=""
for argument in "$@"; do
    case "$argument" in
        --test) run_tests=1 ;;
        -*) echo "usage: tools/build-windows.sh [--test] [build folder]" >&2; exit 2 ;;
        *) build="$argument" ;;
    esac
done
build="$(realpath -m "${build:-$root/build-windows}")"
jobs="${TESSALINE_JOBS:-$(nproc)}"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

triple=x86_64-w64-mingw32
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev)

# ---------------------------------------------------------------------------------------------
# Packages. libpng and libjpeg-turbo for Windows are not packaged; their Debian sources are, and
# fetching them needs deb-src entries for the mirror the machine already uses.
codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"

have_source_entries()
{
    grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}

add_source_entries()
{
    local deb822=/etc/apt/sources.list.d/debian.sources
    if [[ -f "$deb822" ]]; then
        sed -n 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/;p' "$deb822" \
            | $SUDO tee /etc/apt/sources.list.d/tessaline-deb-src.sources >/dev/null
    else
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list \
            | $SUDO tee /etc/apt/sources.list.d/tessaline-deb-src.list >/dev/null
    fi
}

packages_missing()
{
    local package
    for package in "${windows_packages[@]}"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' || return 0
    done
    return 1
}

echo "=== Windows build: packages"
if ! have_source_entries; then
    add_source_entries
    # The Linux list's own update then reads the source entries as well.
    bash "$root/tools/install-packages.sh"
    packages_refreshed=1
else
    packages_refreshed=0
fi
if packages_missing; then
    if ((packages_refreshed == 0)); then
        bash "$root/tools/install-packages.sh"
    fi
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends --no-upgrade "${windows_packages[@]}"
fi

# ---------------------------------------------------------------------------------------------
# The libraries the framework and the tests link, built for Windows as static libraries into one
# prefix. Built once per build folder.
libraries="$build/windows-libraries"
library_sources="$build/windows-library-sources"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
libraries_stamp="$libraries/.complete"

library_build()
{
    # library_build <source folder> <build folder> <target>... -- <cmake options>...
    local source="$1" folder="$2"
    shift 2
    local targets=()
    while [[ "$1" != "--" ]]; do targets+=("$1"); shift; done
    shift
    cmake -S "$source" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$libraries" \
        -DCMAKE_POLICY_DEFAULT_CMP0077=NEW -Wno-dev "$@" >"$folder.log" 2>&1 \
        || { cat "$folder.log" >&2; return 1; }
    cmake --build "$folder" --parallel "$jobs" --target "${targets[@]}" >>"$folder.log" 2>&1 \
        || { cat "$folder.log" >&2; return 1; }
}

build_libraries()
{
    rm -rf "$libraries" "$library_sources"
    mkdir -p "$libraries/include" "$libraries/lib/pkgconfig" "$library_sources"

    (cd "$library_sources" && apt-get source -qq "libpng1.6/$codename" "libjpeg-turbo/$codename" >/dev/null \
        && apt-get source -qq --tar-only "libebur128/$codename" >/dev/null)

    local png jpeg ebur128
    png="$(find "$library_sources" -maxdepth 1 -type d -name 'libpng1.6-*')"
    jpeg="$(find "$library_sources" -maxdepth 1 -type d -name 'libjpeg-turbo-*')"

    library_build "$png" "$library_sources/png-build" png_static -- \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    cp "$png/png.h" "$png/pngconf.h" "$library_sources/png-build/pnglibconf.h" "$libraries/include/"
    cp "$library_sources/png-build/libpng16.a" "$libraries/lib/libpng16.a"

    # The framework reads libjpeg's internal header too (JPEG_INTERNALS).
    library_build "$jpeg" "$library_sources/jpeg-build" jpeg-static -- \
        -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    cp "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$jpeg/jpegint.h" "$libraries/include/"
    cp "$library_sources/jpeg-build/libjpeg.a" "$libraries/lib/libjpeg.a"
    # windows.h has already read rpcndr.h, whose global boolean would keep jconfig.h from giving the
    # framework's jpeg namespace a boolean of its own: declare it there in any case (the same type).
    sed 's/^#ifndef __RPCNDR_H__.*$/#if 1/' "$library_sources/jpeg-build/jconfig.h" >"$libraries/include/jconfig.h"

    # Only the tests use GoogleTest (Debian ships its sources) and libebur128.
    library_build /usr/src/googletest "$library_sources/googletest-build" gtest gtest_main -- \
        -DBUILD_GMOCK=OFF -DINSTALL_GTEST=OFF -Dgtest_disable_pthreads=ON
    cp -r /usr/src/googletest/googletest/include/gtest "$libraries/include/"
    cp "$library_sources"/googletest-build/lib/libgtest.a "$library_sources"/googletest-build/lib/libgtest_main.a "$libraries/lib/"

    tar -xzf "$library_sources"/libebur128_*.orig.tar.gz -C "$library_sources"
    ebur128="$(find "$library_sources" -maxdepth 1 -type d -name 'libebur128-*')"
    library_build "$ebur128" "$library_sources/ebur128-build" ebur128 -- -DBUILD_SHARED_LIBS=OFF
    cp "$ebur128/ebur128/ebur128.h" "$libraries/include/"
    cp "$library_sources/ebur128-build/libebur128.a" "$libraries/lib/"
    printf 'prefix=%s\nName: libebur128\nDescription: EBU R 128 loudness\nVersion: %s\nLibs: -L${prefix}/lib -lebur128\nCflags: -I${prefix}/include\n' \
        "$libraries" "${ebur128##*-}" >"$libraries/lib/pkgconfig/libebur128.pc"

    touch "$libraries_stamp"
}

echo "=== Windows build: libraries"
if [[ ! -f "$libraries_stamp" ]]; then
    mkdir -p "$build"
    build_libraries
fi

# ---------------------------------------------------------------------------------------------
echo "=== Windows build: deliverables$( ((run_tests)) && echo " and test programs")"
on_off=(OFF ON)
configure=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTESSALINE_WINDOWS_LIBRARIES="$libraries"
           -DTESSALINE_BUILD_TESTS="${on_off[run_tests]}" -DTESSALINE_BUILD_HOST_TESTS="${on_off[run_tests]}"
           -DTESSALINE_BUILD_BENCH="${on_off[run_tests]}")
targets=(TessalineK7v_VST3 TessalineK7v_Standalone)
if ((run_tests)); then
    # The X client that takes the standalone program's screenshots runs on the build machine, and so
    # does the live test's tool (its programme and its loudness measurement): a build of this project
    # for the build machine, of those two only.
    machine="$build/build-machine"
    machine_tools=(x11_window_tool)
    if [[ -f "$root/tests/standalone/live-tool.cpp" ]]; then
        machine_tools+=(live_tool)
    fi
    cmake -S "$root" -B "$machine" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINE_BUILD_HOST_TESTS=OFF \
        -DTESSALINE_BUILD_BENCH=OFF >"$machine.log" 2>&1 || { cat "$machine.log" >&2; exit 1; }
    cmake --build "$machine" --parallel "$jobs" --target "${machine_tools[@]}" >>"$machine.log" 2>&1 \
        || { cat "$machine.log" >&2; exit 1; }
    configure+=(-DTESSALINE_X11_WINDOW_TOOL="$machine/tests/x11_window_tool")
    if [[ -x "$machine/tests/live_tool" ]]; then
        configure+=(-DTESSALINE_LIVE_TOOL="$machine/tests/live_tool")
    fi
    targets+=(engine_tests plugin_tests host_tests model_profile)
    if [[ -f "$root/tests/standalone/wine-vblank-dxgi.c" && -x "$machine/tests/live_tool" ]]; then
        targets+=(wine_vblank_dxgi)
    fi
fi
cmake -S "$root" -B "$build" -G Ninja "${configure[@]}"
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# Both deliverables must load on a Windows machine as it comes: no DLL but those that every edition of
# Windows 10 and 11 has in System32 from its first start (the N editions too, which lack the media
# libraries). Wine carries many more - the C++ run-times of the Microsoft compilers (vcruntime140,
# msvcp140, msvcr120...) and the DirectX redistributables (d3dx9_43, xinput1_3...) among them - which a
# fresh Windows lacks until some installer brings them, so Wine loading a deliverable proves nothing.
# msvcrt.dll is the system's own C run-time, which MinGW-w64's C library calls.
windows_system_dlls=(
    advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dwmapi dwrite dxgi gdi32 imm32 iphlpapi kernel32
    msimg32 msvcrt netapi32 ntdll ole32 oleaut32 opengl32 rpcrt4 secur32 setupapi shell32 shlwapi
    user32 userenv uxtheme version winhttp wininet winmm ws2_32 wsock32
)
artefacts="$build/TessalineK7v_artefacts/Release"
for binary in "$artefacts/VST3/TessalineK7v.vst3/Contents/x86_64-win/TessalineK7v.vst3" "$artefacts/Standalone/TessalineK7v.exe"; do
    imports="$($triple-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')"
    for dll in $imports; do
        if ! printf '%s.dll\n' "${windows_system_dlls[@]}" | grep -qxF "$dll"; then
            echo "$binary needs $dll, which is not a DLL of every fresh Windows 10 and 11" >&2
            exit 1
        fi
    done
    # Stripped: the debugging information lives in Symbols/ beside the deliverables.
    if $triple-objdump -h "$binary" | grep -q ' \.debug_'; then
        echo "$binary still carries debugging information" >&2
        exit 1
    fi
    echo "$(basename "$binary") ($(stat -c %s "$binary") bytes) loads only Windows system DLLs: $(echo $imports)"
done

echo "Windows deliverables: $artefacts/VST3/TessalineK7v.vst3 and $artefacts/Standalone/TessalineK7v.exe"

if ((run_tests)); then
    echo "=== Windows build: tests under Wine"
    # Wine's server and desktop process outlive the last program for a while: end them while the
    # virtual display is still there.
    wineserver="$(dirname "$(dpkg -L wine64 | grep -m1 '/wine64$')")/wineserver"
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c \
        'ctest --test-dir "$1" --output-on-failure --parallel "$2"; status=$?; WINEPREFIX="$1/wine-prefix" "$3" -k 2>/dev/null; exit $status' \
        ctest "$build" "$jobs" "$wineserver"
fi
