# Desktop integration and the Debian package.
#
# `cmake --install` lays the program out as a desktop program under CMAKE_INSTALL_PREFIX: the
# binary in bin/ and its data in share/quillbrook (their own CMakeLists), and here the desktop
# entry, the AppStream metainfo, the application icon in the hicolor theme (PNGs 16 to 512 and
# the SVG), the manual page, the udev rule, the modules-load.d file and the Debian
# documentation files. `cpack` in the build tree makes the .deb of the same layout under /usr.
#
# One id names the desktop entry, the metainfo and the themed icon.
set(QB_APP_ID io.github.quillbrook.Quillbrook)
set(QB_DESKTOP_SOURCE_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)
set(QB_PACKAGING_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QB_PACKAGING_BUILD_DIR})

# Where udev and systemd-modules-load read vendor files: below the prefix, so /usr/lib/... for
# the package (Debian 12 reads both /lib and /usr/lib). Under a prefix such as /usr/local
# neither reads them: copy the two files to /etc by hand (see the help page).
set(QB_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING "udev rules directory, relative to the prefix")
set(QB_MODULES_LOAD_DIR lib/modules-load.d CACHE STRING
    "modules-load.d directory, relative to the prefix")
set(QB_PACKAGE_MAINTAINER "Quillbrook developers <maintainers@quillbrook.invalid>" CACHE STRING
    "Maintainer field of the Debian package")
set(QB_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the package")
# The date of the changelog entry (RFC 5322); the release date of this version.
set(QB_PACKAGE_DATE "Fri, 18 Dec 2026 12:00:00 +0000")

# Desktop entry and AppStream metainfo.
install(FILES ${QB_DESKTOP_SOURCE_DIR}/${QB_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QB_DESKTOP_SOURCE_DIR}/${QB_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The application icon in the hicolor theme, under the application's id. The PNGs are the ones
# resources/icons renders into the build tree's data directory; the SVG is their source.
set(QB_HICOLOR_SIZES 16 24 32 48 64 128 256 512)
foreach(size ${QB_HICOLOR_SIZES})
    install(FILES ${QB_DATA_BUILD_DIR}/icons/hicolor/${size}x${size}/apps/quillbrook.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QB_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quillbrook.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QB_APP_ID}.svg)

# The polkit action of the window's permission buttons, naming the helper where this install
# puts it (the install's prefix, which cpack sets to the package's /usr).
install(CODE "
    set(QB_PROJECT_URL \"${PROJECT_HOMEPAGE_URL}\")
    set(QB_DEVICE_ACCESS_HELPER
        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/quillbrook/quillbrook-device-access\")
    configure_file(\"${QB_DESKTOP_SOURCE_DIR}/${QB_APP_ID}.policy.in\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions/${QB_APP_ID}.policy\"
        @ONLY)
")

# udev rule (access for the seat's user to /dev/uinput and the Magic Mouse's event nodes) and
# uinput loaded at boot.
install(FILES ${QB_DESKTOP_SOURCE_DIR}/70-quillbrook.rules DESTINATION ${QB_UDEV_RULES_DIR})
install(FILES ${QB_DESKTOP_SOURCE_DIR}/quillbrook-modules.conf DESTINATION ${QB_MODULES_LOAD_DIR}
        RENAME quillbrook.conf)

# Manual page and Debian documentation, compressed the way Debian ships them (gzip -9n: no
# name, no time stamp, so the bytes depend on the text only).
find_program(QB_GZIP gzip REQUIRED)
set(QB_DEB_VERSION ${PROJECT_VERSION}-${QB_PACKAGE_RELEASE})
set(QB_DEB_MAINTAINER ${QB_PACKAGE_MAINTAINER})
set(QB_DEB_DATE ${QB_PACKAGE_DATE})
configure_file(${QB_DESKTOP_SOURCE_DIR}/debian/changelog.in
               ${QB_PACKAGING_BUILD_DIR}/changelog.Debian @ONLY)
set(QB_MAN_PAGE_GZ ${QB_PACKAGING_BUILD_DIR}/quillbrook.1.gz)
set(QB_CHANGELOG_GZ ${QB_PACKAGING_BUILD_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${QB_MAN_PAGE_GZ}
    COMMAND ${QB_GZIP} -9nc ${QB_DESKTOP_SOURCE_DIR}/quillbrook.1 > ${QB_MAN_PAGE_GZ}
    DEPENDS ${QB_DESKTOP_SOURCE_DIR}/quillbrook.1
    COMMENT "Compressing the manual page")
add_custom_command(OUTPUT ${QB_CHANGELOG_GZ}
    COMMAND ${QB_GZIP} -9nc ${QB_PACKAGING_BUILD_DIR}/changelog.Debian > ${QB_CHANGELOG_GZ}
    DEPENDS ${QB_PACKAGING_BUILD_DIR}/changelog.Debian
    COMMENT "Compressing the Debian changelog")
add_custom_target(quillbrook_packaging_files ALL DEPENDS ${QB_MAN_PAGE_GZ} ${QB_CHANGELOG_GZ})
install(FILES ${QB_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QB_DESKTOP_SOURCE_DIR}/debian/copyright ${QB_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillbrook)
install(FILES ${QB_DESKTOP_SOURCE_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quillbrook)

# The Debian package: cpack -G DEB in the build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbrook)
set(CPACK_PACKAGE_VENDOR "Quillbrook developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QB_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Magic Mouse taps and resting-finger clicks as actions")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillbrook turns finger taps on the touch surface of an Apple Magic Mouse, and\n"
    "physical clicks made with one to four fingers resting on it, into actions:\n"
    "synthesized clicks, copy, paste and other key combinations, the desktop\n"
    "overview, show desktop, or a recorded keyboard shortcut. Work profiles keep\n"
    "several mappings. It lives in the system tray with one settings window.\n"
    "\n"
    "The package includes a udev rule that gives the user at the seat access to\n"
    "/dev/uinput and to the Magic Mouse's event nodes, and to no other device.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QB_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QB_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the binary links come from dpkg-shlibdeps; these are loaded at run time, where
# shlibdeps cannot see them: the ICNS reader for the bundled icon, the SVG icon engine for the
# applications' icons in the profile dialog, Qt's own translations (qtbase_*.qm: the line edit's
# menu, "Ctrl" in shortcuts) for the program's language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, libqt6svg6, qt6-translations-l10n")
# udev applies the rule; logind turns its uaccess tag into access for the session's user;
# Qt's Wayland platform plugin runs the window natively on Wayland (without it, on Xwayland);
# pkexec (with polkitd) runs the access helper for the window's permission buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, libpam-systemd, qt6-wayland, pkexec, polkitd")
# A postinst only: a package with a postrm stays in dpkg's "config-files" state after a remove
# until it is purged. After a remove udev reloads its rules by itself at its next event, and a
# node's tags follow at the node's next event.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${QB_DESKTOP_SOURCE_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
