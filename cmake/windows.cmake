# The Windows program: one static Orvel.exe that needs no DLL beside it, with its icon, version
# information and manifest compiled in. Cross-built with cmake/mingw-w64.cmake.
if(NOT ORVEL_WINDOWS_DEPS)
  message(FATAL_ERROR "ORVEL_WINDOWS_DEPS is not set: the prefix that scripts/windows-deps prints.")
endif()

# Only static libraries: zlib's import library lies beside its static one in the mingw root.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)

# Wide-character Win32 calls by default, the Windows 10 API, 64-bit file offsets, and no min/max
# macros to break std::min.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX
                        _FILE_OFFSET_BITS=64)
# GCC keeps the stack 16-byte aligned on Windows and so spills wide vector registers with aligned
# moves onto a stack that is not: the assembler turns them into unaligned ones.
add_compile_options(-Wa,-muse-unaligned-vector-move)
add_link_options(-static -static-libgcc -static-libstdc++)
# What the static libraries and the platform layer call in the system, and zlib, which several
# of them use: at the end of every link line, after every archive that needs them.
set(CMAKE_CXX_STANDARD_LIBRARIES "/usr/x86_64-w64-mingw32/lib/libz.a -lole32 -loleaut32 -luuid \
-lshell32 -lshlwapi -luser32 -lgdi32 -lopengl32 -ladvapi32 -lws2_32 -lcrypt32 -lbcrypt -lsecur32 \
-lwinmm ${CMAKE_CXX_STANDARD_LIBRARIES}")

find_program(ORVEL_CONVERT convert REQUIRED)
enable_language(RC)

# The program file's icon group at the sizes the shell and the window ask for, its version
# information and its manifest.
function(orvel_windows_program target)
  set(dir ${CMAKE_BINARY_DIR}/windows)
  set(ico ${dir}/orvel.ico)
  add_custom_command(
    OUTPUT ${ico}
    COMMAND ${ORVEL_CONVERT} ${CMAKE_SOURCE_DIR}/assets/icon.png
            -define icon:auto-resize=256,128,96,64,48,40,32,24,20,16 ${ico}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/icon.png
    COMMENT "Making the program icon")
  set(ORVEL_ICON_FILE ${ico})
  set(ORVEL_MANIFEST_FILE ${CMAKE_SOURCE_DIR}/cmake/windows/orvel.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/orvel.rc.in ${dir}/orvel.rc @ONLY)
  set_source_files_properties(${dir}/orvel.rc PROPERTIES
    OBJECT_DEPENDS "${ico};${ORVEL_MANIFEST_FILE}")
  target_sources(${target} PRIVATE ${dir}/orvel.rc)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME Orvel WIN32_EXECUTABLE ON)
endfunction()

# Test programs run under Wine, all in one Wine prefix inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/windows/wine-run
    ${CMAKE_BINARY_DIR}/wineprefix)
