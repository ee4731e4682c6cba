# The Windows build: MinGW-w64 from Debian (cmake/mingw-w64-x86_64.cmake), run by tools/build-windows.sh.

# Only static libraries, so that the deliverables carry every library they use inside them.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The engine's wide form (and the tests that run it) keeps 32-byte vectors, which the compiler may spill
# to the stack with aligned moves; on 64-bit Windows it cannot align the stack beyond 16 bytes (GCC bug
# 54412), so the assembler writes every aligned vector move as its unaligned twin, which is as fast on
# aligned data and never faults. With that, Windows runs the same forms as Linux.
add_compile_options(-Wa,-muse-unaligned-vector-move)

# Debian's framework uses the system's libpng and libjpeg instead of its own copies; on Linux its
# CMake functions link them through pkg-config, here they are the static builds for Windows.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
add_library(tessaline_image_codecs INTERFACE)
target_link_libraries(tessaline_image_codecs INTERFACE PNG::PNG JPEG::JPEG)

# The test programs run under Wine, in a Wine prefix of this build's own: ctest starts each of them
# through tools/wine-run.sh. They need an X display (tools/build-windows.sh --test runs ctest on a
# virtual one).
set(TESSALINE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(TESSALINE_WINE_RUN "${PROJECT_SOURCE_DIR}/tools/wine-run.sh")
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TESSALINE_WINE_RUN};--prefix;${TESSALINE_WINE_PREFIX}")
endif()

# Wine names the user's profile folder after the user it runs as (tools/wine-run.sh makes USER agree).
execute_process(COMMAND id -un OUTPUT_VARIABLE TESSALINE_WINE_USER OUTPUT_STRIP_TRAILING_WHITESPACE)
set(TESSALINE_WINE_APPDATA "${TESSALINE_WINE_PREFIX}/drive_c/users/${TESSALINE_WINE_USER}/AppData/Roaming")

# A VST3 host on Windows opens the module file inside the bundle; the framework's host wants its full
# Windows path (drive Z: is the root of the Unix file system under Wine).
function(tessaline_windows_plugin_module_path out bundle name)
    set(${out} "Z:${bundle}/Contents/x86_64-win/${name}.vst3" PARENT_SCOPE)
endfunction()

# The deliverables go out without their debugging information (about 40 % of each file). It is kept
# beside the build's artefacts, in Symbols/<file>.debug, and each deliverable names its file (a GNU
# debug link), so that a debugger given that folder finds the symbols for a crash report.
function(tessaline_windows_strip_deliverables)
    set(objcopy "${CMAKE_OBJCOPY}")
    set(strip "${CMAKE_STRIP}")
    set(symbols "${CMAKE_BINARY_DIR}/TessalineK7v_artefacts/$<CONFIG>/Symbols")
    foreach(target TessalineK7v_VST3 TessalineK7v_Standalone)
        if(NOT TARGET ${target})
            continue()
        endif()
        set(debug "${symbols}/$<TARGET_FILE_NAME:${target}>.debug")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory "${symbols}"
            COMMAND ${objcopy} --only-keep-debug "$<TARGET_FILE:${target}>" "${debug}"
            COMMAND ${strip} --strip-all "$<TARGET_FILE:${target}>"
            COMMAND ${objcopy} "--add-gnu-debuglink=${debug}" "$<TARGET_FILE:${target}>"
            VERBATIM)
    endforeach()
endfunction()
# The plug-in's targets are made after this file is read: strip them once the whole project is known.
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL tessaline_windows_strip_deliverables)

# Called at the end of tests/CMakeLists.txt, when every test program is known.
function(tessaline_windows_tests)
    # The Wine prefix is made once, before the programs start: its first start takes a while.
    add_test(NAME prepare_wine_prefix COMMAND ${TESSALINE_WINE_RUN} --prefix ${TESSALINE_WINE_PREFIX})
    set_tests_properties(prepare_wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)

    # Nothing of the product's from an earlier run in the Wine user's application data: loading the
    # product must create its presets folder, and the standalone program must start afresh.
    add_test(NAME prepare_wine_user_data
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${TESSALINE_WINE_APPDATA}/TolvaAudio" "${TESSALINE_WINE_APPDATA}/TessalineK7v")
    set_tests_properties(prepare_wine_user_data PROPERTIES FIXTURES_SETUP wine_user_data FIXTURES_REQUIRED wine_prefix)

    set(windows_tests engine_tests plugin_tests)
    if(TARGET host_tests)
        list(APPEND windows_tests host_tests)
    endif()

    # The standalone program on the virtual display, checked as on Linux by a small X client built
    # for the build machine (tools/build-windows.sh builds it and names it here).
    if(TESSALINE_X11_WINDOW_TOOL)
        add_test(NAME standalone_smoke
            COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/host/standalone-smoke.sh $<TARGET_FILE:TessalineK7v_Standalone>
                ${TESSALINE_X11_WINDOW_TOOL} ${CMAKE_CURRENT_BINARY_DIR}/standalone.png 5)
        set_tests_properties(standalone_smoke PROPERTIES
            ENVIRONMENT "STANDALONE_LAUNCHER=${TESSALINE_WINE_RUN};WINEPREFIX=${TESSALINE_WINE_PREFIX};STANDALONE_SETTINGS=${TESSALINE_WINE_APPDATA}/TessalineK7v/TessalineK7v.settings;STANDALONE_PRESETS=${TESSALINE_WINE_APPDATA}/TolvaAudio/TessalineK7v/Presets;STANDALONE_QUIT_SECONDS=20"
            TIMEOUT 180)
        list(APPEND windows_tests standalone_smoke)
    endif()

    # The standalone program on air under Wine: Wine's ALSA driver (tools/wine-run.sh chooses it) into
    # ALSA's default device, which the live test routes to the JACK server it starts. Wine's ALSA
    # driver names its endpoints after the ALSA device, with "Out: " and "In: " before it.
    set(live_test "${CMAKE_CURRENT_SOURCE_DIR}/standalone/live-test.sh")
    if(TESSALINE_X11_WINDOW_TOOL AND TESSALINE_LIVE_TOOL AND EXISTS "${live_test}")
        set(wine_audio_setup [=[<DEVICESETUP deviceType="Windows Audio" audioOutputDeviceName="Out: default" audioInputDeviceName="In: default" audioDeviceRate="48000.0" audioDeviceBufferSize="480"/>]=])
        # The framework's Windows windows repaint on the display's vertical blank, which they wait for
        # through DXGI, and Debian 12's Wine only has a stub for that wait: under it the meters would
        # never move. The program is started with a stand-in DXGI that waits one 60 Hz frame instead
        # (a test tool, see the source), so the meters are checked as on Linux.
        add_library(wine_vblank_dxgi SHARED
            standalone/wine-vblank-dxgi.c standalone/wine-vblank-dxgi.def)
        target_link_libraries(wine_vblank_dxgi PRIVATE dxguid)
        set_target_properties(wine_vblank_dxgi PROPERTIES
            PREFIX "" OUTPUT_NAME dxgi
            RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/wine-vblank")
        add_test(NAME standalone_live_wine
            COMMAND bash ${live_test} alsa $<TARGET_FILE:TessalineK7v_Standalone>
                ${TESSALINE_X11_WINDOW_TOOL} ${TESSALINE_LIVE_TOOL} 60)
        set_tests_properties(standalone_live_wine PROPERTIES
            ENVIRONMENT "STANDALONE_LAUNCHER=${CMAKE_CURRENT_SOURCE_DIR}/standalone/wine-vblank-run.sh;WINE_VBLANK_DXGI=$<TARGET_FILE:wine_vblank_dxgi>;WINEPREFIX=${TESSALINE_WINE_PREFIX};STANDALONE_SETTINGS=${TESSALINE_WINE_APPDATA}/TessalineK7v/TessalineK7v.settings;STANDALONE_AUDIO_SETUP=${wine_audio_setup}"
            TIMEOUT 300)
        list(APPEND windows_tests standalone_live_wine)
    endif()

    foreach(test IN LISTS windows_tests)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix wine_user_data)
    endforeach()

    # The black-box tests open the editor in a window of its own, as the standalone program does: on
    # one shared virtual display they would draw over each other (and over each other's screenshot).
    foreach(test IN ITEMS host_tests standalone_smoke standalone_live_wine)
        if(TEST ${test})
            set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK virtual_display)
        endif()
    endforeach()
endfunction()
