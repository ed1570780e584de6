# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` for a Debian package whose dependencies are read from the libraries the program
# links (dpkg-shlibdeps), with a stripped binary, and the files Debian policy asks for in
# /usr/share/doc/korvane: a machine-readable copyright file and the changelogs, gzipped.
set(KORVANE_MAINTAINER "The Korvane developers <korvane@example.org>")
set(KORVANE_DEBIAN_REVISION 1)
set(KORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/korvane)

install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${KORVANE_DOC_DIR})

# The changelogs come from the release notes in the metainfo, remade when it changes.
set(korvane_metainfo ${PROJECT_SOURCE_DIR}/data/desktop/org.example.korvane.metainfo.xml)
set(korvane_changelogs ${PROJECT_BINARY_DIR}/doc/changelog.gz
    ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz)
add_custom_command(OUTPUT ${korvane_changelogs}
    COMMAND ${CMAKE_COMMAND} -DMETAINFO=${korvane_metainfo} -DOUT=${PROJECT_BINARY_DIR}/doc
        -DVERSION=${PROJECT_VERSION} -DREVISION=${KORVANE_DEBIAN_REVISION}
        -DMAINTAINER=${KORVANE_MAINTAINER}
        -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    DEPENDS ${korvane_metainfo} ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    COMMENT "Writing the changelogs from the metainfo's release notes"
    VERBATIM)
add_custom_target(korvane_changelogs ALL DEPENDS ${korvane_changelogs})
install(FILES ${korvane_changelogs} DESTINATION ${KORVANE_DOC_DIR})
# lintian's remarks that do not apply to a package made outside Debian, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME korvane)

# A stripped install (cpack, or cmake --install --strip) also loses the compiler's .comment
# section, as Debian's dh_strip does; strip alone keeps it. Installed after the program, so
# this runs once it is in place.
if(TARGET korvane)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korvane\"
                RESULT_VARIABLE rc)
            if(NOT rc EQUAL 0)
                message(FATAL_ERROR \"objcopy --remove-section=.comment failed\")
            endif()
        endif()")
endif()

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvane developers")
set(CPACK_PACKAGE_CONTACT ${KORVANE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "joystick or gamepad as a MIDI controller")
# Short lines: lintian wants them under 80 columns, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION
    "Korvane turns a joystick or gamepad into a MIDI controller: each stick
axis and two buttons play controller definitions of your own (a MIDI
message template and a value range) on an ALSA sequencer or JACK
destination, or on a virtual port of its own.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVANE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://korvane.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded when the joystick layer and the synth first start, so not among the libraries the
# program links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.24), libfluidsynth3")
# Qt's Wayland platform, for a Wayland session without X.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2, qsynth | fluidsynth")
include(CPack)
