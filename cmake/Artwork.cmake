# Artwork: the SVG sources in assets/art are rendered to PNG in the resource folder
# (${TOVIK_RESOURCE_DIR}/UI/...) at build time, one custom command per file, at the size that
# assets/art/art.json declares for it (pixels at the 1920x1080 reference resolution).

set(TOVIK_ART_DIR ${PROJECT_SOURCE_DIR}/assets/art)
set(TOVIK_ART_MANIFEST ${TOVIK_ART_DIR}/art.json)

find_program(TOVIK_RSVG_CONVERT rsvg-convert)
if(NOT TOVIK_RSVG_CONVERT OR NOT EXISTS "${TOVIK_RSVG_CONVERT}")
  message(FATAL_ERROR
    "rsvg-convert was not found, and the app's artwork (assets/art/*.svg) is rendered with it. "
    "Install Debian's package librsvg2-bin (scripts/install-deps does), or point "
    "TOVIK_RSVG_CONVERT at the program.")
endif()

# Re-run CMake when the manifest changes, so added or resized assets take effect.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TOVIK_ART_MANIFEST})
file(READ ${TOVIK_ART_MANIFEST} tovik_art_json)
string(JSON tovik_art_count ERROR_VARIABLE tovik_art_error LENGTH "${tovik_art_json}" assets)
if(tovik_art_error)
  message(FATAL_ERROR "assets/art/art.json: no \"assets\" list (${tovik_art_error})")
endif()

# Reads one required member of asset number index; a missing one stops the configure step.
function(tovik_art_member index member out)
  string(JSON value ERROR_VARIABLE error GET "${tovik_art_json}" assets ${index} ${member})
  if(error OR value STREQUAL "")
    message(FATAL_ERROR "assets/art/art.json: asset ${index} has no \"${member}\"")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The command that renders `source` into `output` at width x height pixels. It is written to a
# temporary name first and renamed when complete, so a failed render never leaves a PNG that
# looks up to date.
function(tovik_art_command source output width height depends)
  get_filename_component(output_dir ${output} DIRECTORY)
  file(RELATIVE_PATH name ${TOVIK_RESOURCE_DIR} ${output})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${TOVIK_RSVG_CONVERT} --width ${width} --height ${height} --format png
            --output ${output}.part ${source}
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.part ${output}
    DEPENDS ${depends}
    COMMENT "Rendering artwork ${name} (${width}x${height})"
    VERBATIM)
endfunction()

# One PNG from one SVG, as asset number `index` of the manifest declares it.
function(tovik_art_render index out_list)
  tovik_art_member(${index} svg svg)
  tovik_art_member(${index} png png)
  tovik_art_member(${index} width width)
  tovik_art_member(${index} height height)
  set(source ${TOVIK_ART_DIR}/${svg})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "assets/art/art.json: ${png} names ${svg}, which is not in assets/art")
  endif()
  set(depends ${source})
  string(JSON uses_count ERROR_VARIABLE no_uses LENGTH "${tovik_art_json}" assets ${index} uses)
  if(NOT no_uses AND uses_count GREATER 0)
    math(EXPR last "${uses_count} - 1")
    foreach(i RANGE ${last})
      string(JSON used GET "${tovik_art_json}" assets ${index} uses ${i})
      list(APPEND depends ${TOVIK_ART_DIR}/${used})
    endforeach()
  endif()
  set(output ${TOVIK_RESOURCE_DIR}/${png})
  tovik_art_command(${source} ${output} ${width} ${height} "${depends}")
  set(${out_list} ${${out_list}} ${output} PARENT_SCOPE)
endfunction()

set(tovik_art_outputs)
if(tovik_art_count GREATER 0)
  math(EXPR tovik_art_last "${tovik_art_count} - 1")
  foreach(index RANGE ${tovik_art_last})
    tovik_art_render(${index} tovik_art_outputs)
  endforeach()
endif()

# The app icon at the icon theme's smaller sizes too (the manifest has the 256 px one): the
# desktop picks the closest size rather than scaling a large one down.
set(TOVIK_APP_ICON_SVG ${TOVIK_ART_DIR}/app_icon.svg)
foreach(size 64 128)
  tovik_art_command(${TOVIK_APP_ICON_SVG} ${TOVIK_RESOURCE_DIR}/icons/tovikmoor-${size}.png ${size} ${size}
                    ${TOVIK_APP_ICON_SVG})
  list(APPEND tovik_art_outputs ${TOVIK_RESOURCE_DIR}/icons/tovikmoor-${size}.png)
endforeach()

# Cheap (about a second for everything), so it is part of every build.
add_custom_target(artwork ALL DEPENDS ${tovik_art_outputs})

if(TARGET tovikmoor)
  add_dependencies(tovikmoor artwork)
endif()

# Every declared PNG exists at its declared size, and the sources keep to the manifest.
if(TOVIK_TESTS)
  add_test(NAME artwork_manifest
    COMMAND python3 ${TOVIK_ART_DIR}/check_art.py ${TOVIK_ART_MANIFEST} ${TOVIK_RESOURCE_DIR})
endif()
