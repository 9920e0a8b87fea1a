# Installing and packaging, in two layouts (README, Install):
#  - the portable folder, component "portable": what a plain `cmake --install`
#    makes and the .tar.gz holds. Tessary, Pigmora, Calc and tessary-cli side by side in a
#    folder the user can write to, with menu-entries.sh and the desktop entries
#    and icons it adds to the user's menu, and tessary-cli's bash completion.
#  - the Debian package, component "system": the programs in /opt/tessary, the
#    commands tessary, pigmora and tessary-cli that keep each user's program folder
#    ~/Tessary, desktop entries, metainfo and icons for the whole system, and
#    tessary-cli's bash completion.
# Nothing only the tests or the benchmarks use is installed.
include(${PROJECT_SOURCE_DIR}/resources/desktop/DesktopIds.cmake)
set(desktop_src ${PROJECT_SOURCE_DIR}/resources/desktop)
set(packaging_src ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(TESSARY_PACKAGE_MAINTAINER "Brevola <packages@brevola.example>" CACHE STRING
    "Maintainer named in the Debian package: name <e-mail address>")
set(programs Tessary Pigmora Calc tessary-cli)

# Desktop entries and metainfo, named by the programs' ids.
foreach(program tessary pigmora)
  string(TOUPPER ${program} PROGRAM)
  set(id ${${PROGRAM}_DESKTOP_ID})
  configure_file(${desktop_src}/${program}.desktop.in ${packaging_out}/${id}.desktop @ONLY)
  configure_file(${desktop_src}/${program}.metainfo.xml.in ${packaging_out}/${id}.metainfo.xml @ONLY)
endforeach()
string(REPLACE ";" " " DESKTOP_ICON_SIZES_TEXT "${DESKTOP_ICON_SIZES}")
configure_file(${packaging_src}/menu-entries.sh.in ${packaging_out}/menu-entries.sh @ONLY)

# Debian's documentation files are compressed without a time stamp.
execute_process(COMMAND date -u -R -d "${TESSARY_RELEASE_DATE} 12:00" OUTPUT_VARIABLE TESSARY_CHANGELOG_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${packaging_src}/changelog.in ${packaging_out}/changelog.Debian @ONLY)
function(gzip_for_package source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot compress ${source} for the Debian package")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
gzip_for_package(${packaging_out}/changelog.Debian ${packaging_out}/changelog.Debian.gz)
gzip_for_package(${packaging_src}/tessary.1 ${packaging_out}/tessary.1.gz)
gzip_for_package(${packaging_src}/pigmora.1 ${packaging_out}/pigmora.1.gz)
gzip_for_package(${PROJECT_SOURCE_DIR}/cli/tessary-cli.1 ${packaging_out}/tessary-cli.1.gz)

# Both layouts: desktop entries and icons under a share folder.
function(install_desktop_files share component)
  foreach(program tessary pigmora)
    string(TOUPPER ${program} PROGRAM)
    set(id ${${PROGRAM}_DESKTOP_ID})
    install(FILES ${packaging_out}/${id}.desktop DESTINATION ${share}/applications COMPONENT ${component} ${ARGN})
    foreach(size ${DESKTOP_ICON_SIZES})
      install(FILES ${desktop_src}/icons/${size}/${program}.png DESTINATION ${share}/icons/hicolor/${size}x${size}/apps
              RENAME ${id}.png COMPONENT ${component} ${ARGN})
    endforeach()
    install(FILES ${desktop_src}/${program}.svg DESTINATION ${share}/icons/hicolor/scalable/apps
            RENAME ${id}.svg COMPONENT ${component} ${ARGN})
  endforeach()
endfunction()

# The portable folder.
install(TARGETS ${programs} RUNTIME DESTINATION . COMPONENT portable)
install(PROGRAMS ${packaging_out}/menu-entries.sh DESTINATION . COMPONENT portable)
install(FILES ${PROJECT_SOURCE_DIR}/cli/tessary-cli.1 DESTINATION . COMPONENT portable)
install(FILES ${PROJECT_SOURCE_DIR}/cli/tessary-cli.bash DESTINATION . RENAME tessary-cli-completion.bash
        COMPONENT portable)
install(FILES ${packaging_src}/programs-marker DESTINATION . RENAME .tessary-programs COMPONENT portable)
install(FILES ${packaging_src}/README-portable.txt DESTINATION . RENAME README COMPONENT portable)
install_desktop_files(share portable)

# The Debian package.
install(TARGETS ${programs} RUNTIME DESTINATION opt/tessary COMPONENT system EXCLUDE_FROM_ALL)
foreach(command tessary pigmora tessary-cli)
  install(PROGRAMS ${packaging_src}/launcher.sh DESTINATION usr/bin RENAME ${command} COMPONENT system EXCLUDE_FROM_ALL)
  install(FILES ${packaging_out}/${command}.1.gz DESTINATION usr/share/man/man1 COMPONENT system EXCLUDE_FROM_ALL)
endforeach()
# Found by bash-completion by the command's name.
install(FILES ${PROJECT_SOURCE_DIR}/cli/tessary-cli.bash DESTINATION usr/share/bash-completion/completions
        RENAME tessary-cli COMPONENT system EXCLUDE_FROM_ALL)
install_desktop_files(usr/share system EXCLUDE_FROM_ALL)
install(FILES ${packaging_out}/${TESSARY_DESKTOP_ID}.metainfo.xml ${packaging_out}/${PIGMORA_DESKTOP_ID}.metainfo.xml
        DESTINATION usr/share/metainfo COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${packaging_src}/copyright ${packaging_out}/changelog.Debian.gz
        DESTINATION usr/share/doc/tessary COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${packaging_src}/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME tessary
        COMPONENT system EXCLUDE_FROM_ALL)

# The packages: `cpack` in the build folder makes both.
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PROJECT_CONFIG_FILE ${packaging_src}/CPackPerGenerator.cmake)
set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VENDOR Brevola)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library of numbered HTML templates, with a colour chart viewer")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The tarball unpacks into a folder Tessary: unpacked in the home folder, ~/Tessary.
set(CPACK_PACKAGE_FILE_NAME Tessary)
set(CPACK_ARCHIVE_FILE_NAME Tessary-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEBIAN_PACKAGE_NAME tessary)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSARY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSARY_WEBSITE_URL}")
# The summary above is the synopsis; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessary keeps a library of numbered text templates, typically HTML fragments,
finds them by number or description, copies them and previews them in the web
browser. Pigmora shows the web-safe colours with their hexadecimal codes.
.
Each user runs the programs from a folder of their own, ~/Tessary, which the
tessary and pigmora commands make and keep up to date; the library lives
there too.")
# The libraries the programs link to, as dpkg-shlibdeps finds them, and Qt's
# plugin for the window system, which nothing links to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-calculator | kcalc | qalculate-gtk | galculator | mate-calc | x11-apps, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
