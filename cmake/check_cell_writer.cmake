# Only the model writes a screen cell: compiles
# tests/cell_writer_fixture/paint_cells.cpp with each planted write, as a room
# below the model sees the cells (every write must fail) and as the model's
# own type (its writer calls must build).
#   cmake -DCXX=<compiler> -DROOT=<source dir> -P cmake/check_cell_writer.cmake
if(NOT CXX OR NOT ROOT)
  message(FATAL_ERROR "CXX and ROOT must be set")
endif()
set(source "${ROOT}/tests/cell_writer_fixture/paint_cells.cpp")

# 0 when the fixture builds with the given definitions, else the compiler's status.
function(compile_with out)
  execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only -Wall -Werror "-I${ROOT}/src" ${ARGN} "${source}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  set(${out} "${status}" PARENT_SCOPE)
  set(last_errors "${errors}" PARENT_SCOPE)
endfunction()

set(bad 0)
compile_with(status -DPLANT=0)
if(NOT status EQUAL 0)
  message(SEND_ERROR "the fixture without a planted write does not build:\n${last_errors}")
  set(bad 1)
endif()
foreach(plant 1 2 3 4 5)
  compile_with(status -DPLANT=${plant})
  if(status EQUAL 0)
    message(SEND_ERROR "planted write ${plant} builds from below the model")
    set(bad 1)
  endif()
endforeach()
foreach(plant 0 1 2 3)
  compile_with(status -DAS_MODEL -DPLANT=${plant})
  if(NOT status EQUAL 0)
    message(SEND_ERROR "the model's writer call ${plant} does not build:\n${last_errors}")
    set(bad 1)
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "a cell can be written from outside the model")
endif()
message(STATUS "only the model writes a cell: 5 planted writes refused, 3 writer calls built")
