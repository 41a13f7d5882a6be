# The Debian package, made by `cpack -G DEB` in a build configured with the prefix /usr
# (scripts/package.sh). Its dependencies are computed from the programs (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME ${CAPTOOLS_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The capture tools developers")
set(CAPTOOLS_PACKAGE_MAINTAINER "The capture tools developers <maintainers@captools.io>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")
set(CPACK_PACKAGE_CONTACT "${CAPTOOLS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater and audio mixer for a USB HDMI capture device")
set(CPACK_PACKAGE_DESCRIPTION
"burnbox updates the firmware of the USB HDMI capture device: the bridge
chip's flash and the MCU behind it, with verification. tonebox sets the
volume and mute of the device's input-audio, earphone and microphone
channels on each of its hardware variants. burnbox-cli and tonebox-cli do
the same from a terminal. A udev rule lets the user at the seat use the
device without root; a simulated device lets everything be tried without
one.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The title buttons' minimise symbol, without which they show a plain "_"; Qt's own
# translations, for the buttons of its dialogs and file choosers in the user's language; and
# Qt's Wayland platform, so that on a Wayland desktop the windows run natively (a second start
# then hands the launcher's activation token on) rather than through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-symbola, qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
