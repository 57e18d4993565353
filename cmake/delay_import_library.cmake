# Run at build time (cmake -P): writes OUTPUT, an import library of the system DLL named DLL whose
# functions are bound at their first call instead of when the program starts, from the cross
# toolchain's ordinary import library IMPORT_LIBRARY (its exported names, read with NM), made
# with DLLTOOL.
execute_process(COMMAND "${NM}" -g --defined-only "${IMPORT_LIBRARY}"
                OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "cannot list the names of ${IMPORT_LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" functions "${symbols}")
set(names "")
foreach(function ${functions})
  string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${function}")
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(JOIN names "\n" exports)
set(definition "${OUTPUT}.def")
file(WRITE "${definition}" "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
execute_process(COMMAND "${DLLTOOL}" -d "${definition}" -y "${OUTPUT}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "dlltool could not make ${OUTPUT}")
endif()
