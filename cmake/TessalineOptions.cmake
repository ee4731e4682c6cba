# Compiler settings shared by every target of the project.

# Several stages rely on IEEE infinities and NaN propagation: never let a build turn on fast-math.
if(CMAKE_CXX_FLAGS MATCHES "fast-math" OR CMAKE_CXX_FLAGS_RELEASE MATCHES "fast-math")
    message(FATAL_ERROR "TessalineK7v must not be built with -ffast-math")
endif()

if(TESSALINE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(TESSALINE_THREAD_SANITIZE)
    # ThreadSanitizer cannot share a process with AddressSanitizer.
    if(TESSALINE_SANITIZE)
        message(FATAL_ERROR "TESSALINE_THREAD_SANITIZE and TESSALINE_SANITIZE are separate builds")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Our own sources build without a warning: a new one fails the build where it appears. The framework's
# modules compile with their own settings (they are not ours to fix); a compiler newer than Debian 12's,
# with warnings of its own, can turn the failure off with -DTESSALINE_WARNINGS_AS_ERRORS=OFF.
option(TESSALINE_WARNINGS_AS_ERRORS "Fail the build on a warning in the product's own sources" ON)
set(TESSALINE_WARNING_OPTIONS -Wall -Wextra -Wshadow -Wno-unused-parameter)
if(TESSALINE_WARNINGS_AS_ERRORS)
    list(APPEND TESSALINE_WARNING_OPTIONS -Werror)
endif()

function(tessaline_warnings target)
    target_compile_options(${target} PRIVATE ${TESSALINE_WARNING_OPTIONS})
endfunction()

function(tessaline_source_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${TESSALINE_WARNING_OPTIONS}")
endfunction()

# Precompiled framework headers for a target whose own files include them.
function(tessaline_framework_pch target)
    target_precompile_headers(${target} PRIVATE
        <juce_audio_utils/juce_audio_utils.h>
        <juce_dsp/juce_dsp.h>
        ${ARGN})
endfunction()
