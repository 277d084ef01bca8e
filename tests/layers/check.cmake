# Builds the layer cases of tests/CMakeLists.txt in the build tree BUILD:
# a layer including a header of its own or of a layer below compiles, a
# wrong-way include (the core including a font or writer header, the font
# library a writer header) does not, and fails because the header is not
# found.
#
#   cmake -DBUILD=DIR -DALLOWED="case;..." -DREFUSED="case=header;..." -P check.cmake
function(build_case target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

foreach(case ${ALLOWED})
  build_case(layer_${case} rc out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "layer_${case} should compile:\n${out}")
  endif()
  message(STATUS "layer_${case}: compiles")
endforeach()
foreach(pair ${REFUSED})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 case)
  list(GET pair 1 header)
  build_case(layer_${case} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "layer_${case} includes ${header}, which its layer must not see")
  endif()
  string(REPLACE "." "\\." pattern "${header}")
  if(NOT out MATCHES "${pattern}'? ?(: No such file|file not found)")
    message(FATAL_ERROR "layer_${case} failed, but not for want of ${header}:\n${out}")
  endif()
  message(STATUS "layer_${case}: ${header} not found, as it should be")
endforeach()
