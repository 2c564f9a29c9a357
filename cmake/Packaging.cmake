# The Debian package of the program (scripts/package): the program, the administrator helper
# owned by root, its polkit policy, the desktop entry and the icon. Files are root-owned in the
# package; the libraries the binaries link to become dependencies through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillstead)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillstead")
set(CPACK_PACKAGE_CONTACT "Quillstead <maintainers@quillstead.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "See where the space on your disk goes and free it safely")
set(CPACK_PACKAGE_DESCRIPTION
    "Scans a folder or a volume with several threads and shows it as an outline and a cushion treemap,\n"
    "recommends caches and build data that can go, and moves them to the Trash or deletes them,\n"
    "logging every removal.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no linked library names: pkexec for administrator actions, the X11 and Wayland platform
# plugins, the SVG icon loader, the MIME database the file types come from.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec, qt6-qpa-plugins, libqt6svg6, shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, adwaita-icon-theme, hicolor-icon-theme")
set(CPACK_STRIP_FILES ON)
include(CPack)
