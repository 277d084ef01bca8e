# folvex_require_tool(VAR PROGRAM PACKAGE): finds PROGRAM at configure time
# and stops with the Debian package to install when it is missing, so a test
# that runs it never fails later for a reason that has nothing to do with
# the library.
function(folvex_require_tool var program package)
  find_program(${var} ${program})
  if(NOT ${var})
    message(FATAL_ERROR
        "The tests run ${program}, which was not found: install the Debian "
        "package ${package} (apt-get install ${package}), or configure with "
        "-DFOLVEX_TESTS=OFF.")
  endif()
endfunction()

# Run as a script (cmake -DPROGRAM=... -DPACKAGE=... -P require_tool.cmake),
# it checks one program: the test of this check runs it so.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  folvex_require_tool(FOLVEX_TOOL_${PROGRAM} "${PROGRAM}" "${PACKAGE}")
  message(STATUS "found ${FOLVEX_TOOL_${PROGRAM}}")
endif()
