# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in the build folder makes vimbrel_<version>_<arch>.deb from
# the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vimbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${VIMBREL_MAKER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser for animated GIFs, in French")
set(CPACK_PACKAGE_DESCRIPTION
  "Vimbrel shows a folder's GIF files in a list and previews the selected one\n\
as it plays, with its displayed size and its file size. From the same window\n\
the user renames or deletes the GIF and opens the folder or the file in the\n\
file manager. One small fixed-size window; every text is in French.")

set(VIMBREL_PACKAGE_MAINTAINER "Vimbrel maintainers <maintainers@users.noreply.c-seed-e759a8dd.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VIMBREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from dpkg-shlibdeps; the file manager is started through
# xdg-open, Qt's own dialog buttons are French only with its translations, and
# a session with Wayland as its only display needs Qt's Wayland plugin, which
# no library links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
