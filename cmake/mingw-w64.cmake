# Cross-builds the Windows program (x86_64) on Debian with mingw-w64, the posix thread variant
# (std::thread and std::mutex need it). The static libraries come from the prefix that
# scripts/windows-deps builds: pass it as -DORVEL_WINDOWS_DEPS=<prefix> or in the environment
# variable of the same name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVEL_MINGW}-windres)
set(CMAKE_AR ${ORVEL_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ORVEL_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT ORVEL_WINDOWS_DEPS AND DEFINED ENV{ORVEL_WINDOWS_DEPS})
  set(ORVEL_WINDOWS_DEPS "$ENV{ORVEL_WINDOWS_DEPS}")
endif()
# try_compile runs this file again in a project of its own: hand the prefix over.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVEL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVEL_MINGW})
if(ORVEL_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ORVEL_WINDOWS_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} "${ORVEL_WINDOWS_DEPS}/lib/pkgconfig:/usr/${ORVEL_MINGW}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/${ORVEL_MINGW}/lib/pkgconfig")
endif()
# pkg-config must never answer with the build machine's own libraries.
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
