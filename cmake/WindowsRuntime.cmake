# SPDX-License-Identifier: GPL-3.0-or-later
# Where the DLLs that vimbrel.exe needs at run time come from: Qt's prefix
# (VIMBREL_QT_PREFIX) and, with MinGW, the compiler's own runtime
# (VIMBREL_MINGW_RUNTIME: libstdc++, libgcc and winpthread).
get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core)
  get_target_property(qt_core Qt6::Core IMPORTED_LOCATION)
endif()
cmake_path(GET qt_core PARENT_PATH qt_bin)
cmake_path(GET qt_bin PARENT_PATH VIMBREL_QT_PREFIX)

set(VIMBREL_MINGW_RUNTIME)
if(MINGW)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    file(REAL_PATH "${found}" found)
    list(APPEND VIMBREL_MINGW_RUNTIME ${found})
  endforeach()
endif()
