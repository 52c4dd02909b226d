# The Debian package, made by CPack from the installed tree:
#
#   cmake --build DIR --target all content && (cd DIR && cpack -G DEB)
#
# gives DIR/tovikmoor_<version>_<arch>.deb (scripts/package does both steps). It installs under
# /usr: the app in bin, its resources in share/tovikmoor, the desktop entry, the icons of the
# hicolor theme, the AppStream metainfo, the manual page and the copyright file. Depends comes
# from dpkg-shlibdeps (the libraries the binary links) plus the fonts and xdg-utils, which the
# app uses at run time without linking them.

set(TOVIK_PACKAGE_ID com.Tovikmooreng.du02)
# AppStream ids have a lowercase domain part; the metainfo file is named after the id.
set(TOVIK_APPSTREAM_ID com.tovikmooreng.du02)
set(TOVIK_MAINTAINER "The Tovikmoor developers <tovikmoor@example.org>" CACHE STRING
    "Maintainer field of the Debian package and its changelog")
set(TOVIK_HOMEPAGE "https://tovikmoor.example/" CACHE STRING "The project's web page (metainfo, package)")
set(TOVIK_SCREENSHOT_URL "https://tovikmoor.example/screenshots" CACHE STRING
    "Where the metainfo's screenshots (docs/screenshots/*.png) are published")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
configure_file(${packaging}/${TOVIK_APPSTREAM_ID}.metainfo.xml.in ${generated}/${TOVIK_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${packaging}/tovikmoor.1 ${generated}/tovikmoor.1 @ONLY)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)

# Debian compresses manual pages and changelogs with gzip -9n (no name, no time stamp, so a
# rebuild gives the same bytes).
find_program(TOVIK_GZIP gzip REQUIRED)
set(compressed)
foreach(file tovikmoor.1 changelog)
  add_custom_command(
    OUTPUT ${generated}/${file}.gz
    COMMAND ${TOVIK_GZIP} -9nkf ${generated}/${file}
    DEPENDS ${generated}/${file}
    COMMENT "Compressing ${file}"
    VERBATIM)
  list(APPEND compressed ${generated}/${file}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${compressed})

install(FILES ${packaging}/${TOVIK_PACKAGE_ID}.desktop DESTINATION share/applications)
install(FILES ${generated}/${TOVIK_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${generated}/tovikmoor.1.gz DESTINATION share/man/man1)
install(FILES ${packaging}/copyright DESTINATION share/doc/tovikmoor)
install(FILES ${generated}/changelog.gz DESTINATION share/doc/tovikmoor)
install(FILES ${PROJECT_SOURCE_DIR}/assets/art/app_icon.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME tovikmoor.svg)
foreach(size 64 128 256)
  install(FILES ${TOVIK_RESOURCE_DIR}/icons/tovikmoor-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME tovikmoor.png)
endforeach()
# A package without the episodes installs an app with nothing to play: say so when packaging
# a tree whose sample content was not built.
install(CODE "
  if(NOT EXISTS \"${TOVIK_RESOURCE_DIR}/Sample/trailer.mp4\")
    message(WARNING \"${TOVIK_RESOURCE_DIR} has no episodes: build the content target first\")
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovikmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tovikmoor developers")
set(CPACK_PACKAGE_CONTACT "${TOVIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "episodes for young children, with a player for small hands")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TOVIK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the fonts of the texts (DejaVu, and Nanum for Korean) and
# xdg-open / xdg-mime for links and the software centre.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-nanum, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "One season of an animated series, with a player for small hands.
The app plays the trailer, thirteen episodes and the movie of a season that
comes with it. Its player has big buttons that hide themselves, a lock that
keeps little fingers off them and a question before the app closes.
.
It promotes the series' other apps, and some buttons open web pages. As
installed it sends nothing over the network.")
include(CPack)
