# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of a cross build for Windows run under Wine: CTest starts each
# test program through tests/wine/wine-run.sh, which gives it a private Wine
# prefix and X server, and the Qt and MinGW DLLs where they are.
set(vimbrel_dll_dirs ${VIMBREL_QT_PREFIX}/bin)
foreach(dll IN LISTS VIMBREL_MINGW_RUNTIME)
  cmake_path(GET dll PARENT_PATH dir)
  list(APPEND vimbrel_dll_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES vimbrel_dll_dirs)
list(JOIN vimbrel_dll_dirs ":" vimbrel_dll_path)

set(VIMBREL_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/wine/wine-run.sh)
set(VIMBREL_WINE_STATE ${PROJECT_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR
    sh ${VIMBREL_WINE_RUN} ${VIMBREL_WINE_STATE} ${vimbrel_dll_path}
    ${VIMBREL_QT_PREFIX}/plugins)
