message(STATUS "cli smoke: ${CLI}")
