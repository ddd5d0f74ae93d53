# Link-time optimisation for the programs and the benchmark, never for the
# tests. Inlining across the receive path's units (pump, filters, screen) is
# worth a good part of its speed; the tests care more about a cheap relink.
#
# The libraries are shared by both kinds of binary, so their objects are
# "fat": each holds the compiler's intermediate code for an LTO link and
# ordinary machine code for a plain one. A plain link passes -fno-lto so that
# the linker plugin leaves the intermediate code alone.
#
#   vexlume_lto_library(target)   objects usable by either kind of link
#   vexlume_lto_program(target)   compiled and linked with LTO
#   vexlume_plain_program(target) linked from the machine code only
#
# GCC makes fat objects; clang does only from version 17 on, so a clang
# build goes without LTO.

option(VEXLUME_LTO "Link-time optimisation for the programs and the benchmark" ON)

set(VEXLUME_LTO_ACTIVE OFF)
if(VEXLUME_LTO)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(VEXLUME_LTO_ACTIVE ON)
  else()
    message(STATUS "VEXLUME_LTO: ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} makes no fat LTO objects here; building without LTO")
  endif()
endif()

function(vexlume_lto_library target)
  if(VEXLUME_LTO_ACTIVE)
    target_compile_options(${target} PRIVATE -flto=auto -ffat-lto-objects)
  endif()
endfunction()

function(vexlume_lto_program target)
  if(VEXLUME_LTO_ACTIVE)
    target_compile_options(${target} PRIVATE -flto=auto)
    target_link_options(${target} PRIVATE -flto=auto)
  endif()
endfunction()

function(vexlume_plain_program target)
  if(VEXLUME_LTO_ACTIVE)
    target_link_options(${target} PRIVATE -fno-lto)
  endif()
endfunction()
