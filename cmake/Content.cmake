# Sample content: the fifteen catalogue clips, the two logo videos and an example .mpu file, made
# by scripts/make-sample-content from ffmpeg's synthetic sources into the build's resource folder
# (installed with it by app/). Not part of `all`: a full set takes a few minutes, and the tests
# make their own tiny clips.
#
#   cmake --build DIR --target content
#
# The target runs the generator every time; the generator leaves alone each file that is
# present, complete and newer than itself and assets/content.json, so a second build costs about
# a second and a deleted or broken file is made again (a stamp file could not see either).

set(TOVIK_CONTENT_GENERATOR ${PROJECT_SOURCE_DIR}/scripts/make-sample-content)
set(TOVIK_CONTENT_MANIFEST ${PROJECT_SOURCE_DIR}/assets/content.json)

find_package(Python3 COMPONENTS Interpreter)

if(NOT Python3_Interpreter_FOUND)
  add_custom_target(content
    COMMAND ${CMAKE_COMMAND} -E echo "content: python3 is needed to make the sample content (scripts/install-deps)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  return()
endif()

add_custom_target(content
  COMMAND ${Python3_EXECUTABLE} ${TOVIK_CONTENT_GENERATOR}
          --manifest ${TOVIK_CONTENT_MANIFEST} ${TOVIK_RESOURCE_DIR}
  COMMENT "Sample content into ${TOVIK_RESOURCE_DIR}"
  SOURCES ${TOVIK_CONTENT_GENERATOR} ${TOVIK_CONTENT_MANIFEST}
  USES_TERMINAL
  VERBATIM)

# The generator on its quick set (2 s clips of two entries and the .mpu), checked with ffprobe.
if(TOVIK_TESTS)
  add_test(NAME sample_content
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/content/sample_content_test.py
            ${TOVIK_CONTENT_GENERATOR})
  set_tests_properties(sample_content PROPERTIES TIMEOUT 120 LABELS content)
endif()
