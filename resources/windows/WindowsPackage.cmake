# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows installation holds besides the program, and how CPack makes
# it: `cpack -G NSIS` the installer (NSIS.template.in), `cpack -G ZIP` the
# same files as a portable zip. Everything sits beside vimbrel.exe, where
# Windows looks for DLLs and Qt for its plugins and translations.

# Qt's libraries, the platform and style plugins, and the French texts of
# Qt's own dialog buttons.
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::Core Qt6::Gui Qt6::Widgets
  RUNTIME DESTINATION ${VIMBREL_INSTALL_BINDIR})
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
  DESTINATION ${VIMBREL_INSTALL_BINDIR}/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
  DESTINATION ${VIMBREL_INSTALL_BINDIR}/styles)
set(qt_french ${VIMBREL_QT_PREFIX}/translations/qtbase_fr.qm)
if(NOT EXISTS ${qt_french})
  message(FATAL_ERROR "Qt for Windows has no French translation (${qt_french})")
endif()
install(FILES ${qt_french} DESTINATION ${VIMBREL_INSTALL_BINDIR}/translations)

# The compiler's runtime, stripped of its debugging records as Qt's DLLs are
# (libstdc++ shrinks from 23 MB to 2): CPack strips only what this project
# builds.
set(runtime_dir ${CMAKE_CURRENT_BINARY_DIR}/runtime)
set(stripped_runtime)
foreach(dll IN LISTS VIMBREL_MINGW_RUNTIME)
  cmake_path(GET dll FILENAME name)
  add_custom_command(OUTPUT ${runtime_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${runtime_dir}
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${runtime_dir}/${name} ${dll}
    DEPENDS ${dll}
    VERBATIM)
  list(APPEND stripped_runtime ${runtime_dir}/${name})
endforeach()
add_custom_target(vimbrel_windows_runtime ALL DEPENDS ${stripped_runtime})
install(FILES ${stripped_runtime} DESTINATION ${VIMBREL_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${VIMBREL_INSTALL_BINDIR}
  RENAME LICENSE.txt)

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME ${VIMBREL_TITLE})
set(CPACK_PACKAGE_VENDOR ${VIMBREL_MAKER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CPACK_PACKAGE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${VIMBREL_COMMENTS})
set(VIMBREL_WINDOWS_PACKAGE "${VIMBREL_TITLE}-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_FILE_NAME ${VIMBREL_WINDOWS_PACKAGE})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${VIMBREL_TITLE})
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${VIMBREL_TITLE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# The installer's own template, and the values it takes beyond CPack's.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_UNINSTALL_NAME "Uninstall")
set(CPACK_VIMBREL_EXE "vimbrel.exe")
set(CPACK_VIMBREL_ICON ${PROJECT_SOURCE_DIR}/resources/vimbrel.ico)
set(CPACK_VIMBREL_FILE_VERSION "${PROJECT_VERSION}.0")
set(CPACK_VIMBREL_COPYRIGHT "${VIMBREL_MAKER} ${VIMBREL_YEAR}")
set(CPACK_VIMBREL_PROGID "QUORVEL.Vimbrel.gif")
set(CPACK_VIMBREL_GIF_TYPE "Image GIF animée")
set(CPACK_VIMBREL_FOLDER_VERB "Ouvrir avec Vimbrel")

include(CPack)
