# Formats the manual page as man does on a terminal and fails on any warning
# (groff -ww turns on every warning; tbl warns of a table wider than the line).
# Run as: cmake -DGROFF=<groff> -DPAGE=<page> -P lint_manual_page.cmake
if(NOT GROFF)
  message(FATAL_ERROR "groff was not found, so the manual page cannot be checked")
endif()
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "no manual page at ${PAGE}")
endif()
file(READ "${PAGE}" text)
if(text MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "${PAGE} still holds a placeholder: ${CMAKE_MATCH_0}")
endif()
foreach(width 80 60)
  execute_process(
    COMMAND "${GROFF}" -ww -z -t -man -Tutf8 -rLL=${width}n "${PAGE}"
    RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff at ${width} columns (status ${status}):\n${warnings}")
  endif()
endforeach()
message(STATUS "${PAGE}: no warnings")
