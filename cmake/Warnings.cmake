# Project code builds warning-free; every project target calls tovik_project_target().
set(TOVIK_WARNINGS -Wall -Wextra -Wpedantic -Werror)
# g++ 12 reports -Wrestrict and -Wmaybe-uninitialized false positives inside libstdc++ code at -O3.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TOVIK_WARNINGS -Wno-error=restrict -Wno-error=maybe-uninitialized)
endif()
# float-cast-overflow (a double too large for the integer it is converted to) is not part of
# GCC's "undefined" group, so it is named on its own.
set(TOVIK_SAN_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)

function(tovik_project_target target)
  target_compile_options(${target} PRIVATE ${TOVIK_WARNINGS})
  if(TOVIK_SANITIZE)
    target_compile_options(${target} PRIVATE ${TOVIK_SAN_FLAGS})
    target_link_options(${target} PRIVATE ${TOVIK_SAN_FLAGS})
  endif()
endfunction()

# A library made of every .cpp in the given folders (globbed, so adding a file needs no edit here).
function(tovik_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    # A folder whose code has not been written yet: an interface target keeps links valid.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_LINK})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  tovik_project_target(${target})
endfunction()
