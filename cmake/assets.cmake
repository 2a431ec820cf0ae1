# Files embedded into the program at build time. Each asset becomes two symbols,
# orvel_asset_<name> and orvel_asset_<name>_end, through an assembler .incbin, which
# costs nothing at build time whatever the file's size. src/ui/assets.h declares them.
set(ORVEL_ASSET_SOURCES "")
set(ORVEL_ASSET_INCLUDE "")
set(ORVEL_INTER_DIR /usr/share/fonts/opentype/inter CACHE PATH "Folder of the Inter fonts")
set(ORVEL_MONO_TTF /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    CACHE FILEPATH "The monospace font (fonts-dejavu-core)")
set(ORVEL_LUCIDE_TTF ${CMAKE_SOURCE_DIR}/assets/node_modules/lucide-static/font/lucide.ttf
    CACHE FILEPATH "The Lucide icon font")

function(orvel_embed name file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "Asset ${file} is missing: run scripts/setup first.")
  endif()
  set(out ${CMAKE_BINARY_DIR}/assets/${name}.S)
  # PE files keep read-only data in .rdata and know no GNU-stack note.
  if(WIN32)
    set(section ".section .rdata,\"dr\"")
    set(stack_note "")
  else()
    set(section ".section .rodata")
    set(stack_note "    .section .note.GNU-stack,\"\",@progbits\n")
  endif()
  file(WRITE ${out}.in
"    ${section}\n    .balign 16\n    .global orvel_asset_${name}\n    .global orvel_asset_${name}_end\norvel_asset_${name}:\n    .incbin \"${file}\"\norvel_asset_${name}_end:\n    .byte 0\n${stack_note}")
  configure_file(${out}.in ${out} COPYONLY)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
  set(ORVEL_ASSET_SOURCES ${ORVEL_ASSET_SOURCES} ${out} PARENT_SCOPE)
endfunction()

enable_language(ASM)
orvel_embed(inter_regular ${ORVEL_INTER_DIR}/Inter-Regular.otf)
orvel_embed(inter_medium ${ORVEL_INTER_DIR}/Inter-Medium.otf)
orvel_embed(inter_semibold ${ORVEL_INTER_DIR}/Inter-SemiBold.otf)
orvel_embed(inter_italic ${ORVEL_INTER_DIR}/Inter-Italic.otf)
orvel_embed(lucide ${ORVEL_LUCIDE_TTF})
orvel_embed(mono ${ORVEL_MONO_TTF})
orvel_embed(window_icon ${CMAKE_SOURCE_DIR}/assets/icon.png)
