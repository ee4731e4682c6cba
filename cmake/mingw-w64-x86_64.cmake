# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 GCC. tools/build-windows.sh uses it;
# by hand:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTESSALINE_WINDOWS_LIBRARIES=<prefix>
# where <prefix> holds libpng and libjpeg (and, for the tests, GoogleTest and libebur128) built
# for Windows as static libraries.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSALINE_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix-threads variant: the framework and the C++ library's threads and mutexes need it.
set(CMAKE_C_COMPILER ${TESSALINE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSALINE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSALINE_MINGW_TRIPLE}-windres)

# Each try_compile reads this file again in a folder of its own: hand it the libraries' prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSALINE_WINDOWS_LIBRARIES)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSALINE_MINGW_TRIPLE})
if(TESSALINE_WINDOWS_LIBRARIES)
    list(APPEND CMAKE_FIND_ROOT_PATH "${TESSALINE_WINDOWS_LIBRARIES}")
    # pkg-config files of the target's libraries, never the build machine's.
    set(ENV{PKG_CONFIG_LIBDIR} "${TESSALINE_WINDOWS_LIBRARIES}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package lives with the build machine's libraries (its juceaide is a
# build-machine program); every other package belongs to the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT JUCE_DIR)
    file(GLOB TESSALINE_JUCE_PACKAGE_DIRS LIST_DIRECTORIES true /usr/lib/*/cmake/JUCE-*)
    if(TESSALINE_JUCE_PACKAGE_DIRS)
        list(GET TESSALINE_JUCE_PACKAGE_DIRS 0 TESSALINE_JUCE_PACKAGE_DIR)
        set(JUCE_DIR "${TESSALINE_JUCE_PACKAGE_DIR}" CACHE PATH "The framework's CMake package folder")
    endif()
endif()

# Static libraries only, and the compiler's own run-time libraries linked in: the plug-in and the
# program load nothing but Windows' own DLLs, so they run on a machine with no MinGW run-time.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
