# CMake toolchain for 64-bit Windows programs built on Debian with mingw-w64 (posix threads:
# std::thread and std::mutex need them). Libraries are looked for in the mingw sysroot
# (Debian's libz-mingw-w64-dev lives there) and in the prefix scripts/windows-deps fills,
# passed as KELVORA_WINDOWS_PREFIX; programs (moc, rcc, pkg-config ...) on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-ranlib CACHE FILEPATH "")

# Passed on to try_compile projects, which see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVORA_WINDOWS_PREFIX)
if(NOT KELVORA_WINDOWS_PREFIX AND DEFINED ENV{KELVORA_WINDOWS_PREFIX})
  set(KELVORA_WINDOWS_PREFIX "$ENV{KELVORA_WINDOWS_PREFIX}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(KELVORA_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KELVORA_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
