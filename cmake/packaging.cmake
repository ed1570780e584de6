# The licence beside the program, and `cpack -G DEB` for a Debian package whose dependencies
# are read from the libraries the program links (dpkg-shlibdeps), with a stripped binary.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane
        RENAME copyright)

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane developers")
set(CPACK_PACKAGE_CONTACT "Korvane developers <korvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "joystick or gamepad as a MIDI controller")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvane turns a joystick or gamepad into a MIDI controller: each stick axis and two buttons
play controller definitions of your own (a MIDI message template and a value range) on an ALSA
sequencer or JACK destination, or on a virtual port of its own.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://korvane.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded when the joystick layer and the synth first start, so not among the libraries the
# program links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.24), libfluidsynth3")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2, qsynth | fluidsynth")
include(CPack)
