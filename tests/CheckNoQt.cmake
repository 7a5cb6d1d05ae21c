# Fails when a source file outside ui/ folders and app/ includes a Qt header.
# Usage: cmake -DSOURCE_DIR=<tree> -P CheckNoQt.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
file(GLOB_RECURSE candidates RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.cc)
set(offenders "")
foreach(rel IN LISTS candidates)
  # Build trees, the widget layers, the package's icon export (it draws with app/) and the check's
  # own fixtures are allowed to use Qt.
  if(rel MATCHES "(^|/)(build[^/]*|ui|app|\\.git)/" OR rel MATCHES "^tests/gui/" OR rel MATCHES "^tests/fixtures/qt_check/"
     OR rel MATCHES "^packaging/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${rel} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*[>\"]|qglobal|qobject)")
  if(hits)
    list(APPEND offenders "${rel}: ${hits}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "Qt headers included outside ui/ and app/:\n${text}")
endif()
message(STATUS "core is free of Qt")
