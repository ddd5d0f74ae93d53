# Sanitizers for every target of the build:
#   -DVEXLUME_SANITIZE=address,undefined   memory errors, leaks, undefined behaviour
#   -DVEXLUME_SANITIZE=thread              data races
# Undefined behaviour stops the program at the first report, so a test run
# cannot pass over one. Frame pointers stay, for whole stacks in the reports.

set(VEXLUME_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread (empty: none)")
set_property(CACHE VEXLUME_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")

if(VEXLUME_SANITIZE)
  if(NOT VEXLUME_SANITIZE MATCHES "^(address,undefined|undefined,address|address|undefined|thread)$")
    message(FATAL_ERROR "VEXLUME_SANITIZE: '${VEXLUME_SANITIZE}' is none of address,undefined or thread")
  endif()
  add_compile_options(-fsanitize=${VEXLUME_SANITIZE} -fno-omit-frame-pointer -fno-optimize-sibling-calls)
  add_link_options(-fsanitize=${VEXLUME_SANITIZE})
  if(VEXLUME_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
