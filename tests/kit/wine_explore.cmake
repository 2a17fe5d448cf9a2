# evkit.exe's graph and report of the examples under the emulator: the DOT must be the expected one, and
# every file of the report the same as the native evkit's report of the same files (but for the
# separator of the paths it shows).
#   cmake -DEMULATOR=wine -DEVKIT=evkit.exe -DNATIVE_EVKIT=evkit -DEXAMPLES=dir -DEXPECTED_DOT=file
#         -DWORK=dir -P wine_explore.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${EXAMPLES} DESTINATION ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}: ${ARGN}")
  endif()
endfunction()

run(${EMULATOR} ${EVKIT} graph examples -o flow.dot)
file(READ ${WORK}/flow.dot dot)
file(READ ${EXPECTED_DOT} expected)
if(NOT dot STREQUAL expected)
  message(FATAL_ERROR "evkit graph under the emulator wrote:\n${dot}\ninstead of:\n${expected}")
endif()

run(${EMULATOR} ${EVKIT} report examples -o emulated)
run(${NATIVE_EVKIT} report examples -o native)
file(GLOB_RECURSE native_files RELATIVE ${WORK}/native ${WORK}/native/*)
file(GLOB_RECURSE emulated_files RELATIVE ${WORK}/emulated ${WORK}/emulated/*)
if(NOT native_files STREQUAL emulated_files)
  message(FATAL_ERROR "the report has the files ${emulated_files} instead of ${native_files}")
endif()
# The paths the pages show are written with the platform's separator: Windows' "\" is read as "/".
foreach(name ${native_files})
  file(READ ${WORK}/native/${name} native_bytes HEX)
  file(READ ${WORK}/emulated/${name} emulated_bytes HEX)
  string(REPLACE "5c" "2f" emulated_bytes "${emulated_bytes}")
  string(REPLACE "5c" "2f" native_bytes "${native_bytes}")
  if(NOT native_bytes STREQUAL emulated_bytes)
    message(FATAL_ERROR "report file ${name} differs from the native one")
  endif()
endforeach()
