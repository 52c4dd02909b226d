# The app's version: the CMake project version and the git description of the source tree,
# written into a generated source of app_core at every build (the file is rewritten only when
# the description changed, so an unchanged tree recompiles nothing).

set(TOVIK_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/app/BuildVersion.cpp)
find_package(Git QUIET)
add_custom_target(version_info
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${TOVIK_VERSION_SOURCE}
          -DVERSION=${PROJECT_VERSION} -DGIT=${GIT_EXECUTABLE}
          -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake
  BYPRODUCTS ${TOVIK_VERSION_SOURCE}
  COMMENT "Version ${PROJECT_VERSION} and the git description"
  VERBATIM)
