# Run by `cmake --install`: installs the host headers and every header of the project they
# include, as the compiler lists them.
execute_process(COMMAND "${STEPEXPORT_CXX}" -std=c++20 -MM ${STEPEXPORT_INCLUDE_FLAGS} "${STEPEXPORT_HEADER_PROBE}"
                OUTPUT_VARIABLE deps RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list the headers a host includes: ${err}")
endif()
string(REGEX REPLACE "[\\\n\t ]+" ";" deps "${deps}")
set(headers)
foreach(file IN LISTS deps)
  if(file MATCHES "\\.h$" AND file MATCHES "^${STEPEXPORT_SOURCE_DIR}/")
    list(APPEND headers "${file}")
  endif()
endforeach()
list(REMOVE_DUPLICATES headers)
file(INSTALL ${headers} DESTINATION "${CMAKE_INSTALL_PREFIX}/${STEPEXPORT_HEADER_DESTINATION}")
