# Runs the Windows build's codec table under the emulator and has the native build compare it with its
# own (see codec_table.cpp). Variables: EMULATOR, WINDOWS_TABLE, NATIVE_TABLE, OUTPUT.
execute_process(COMMAND ${EMULATOR} ${WINDOWS_TABLE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE windows_result)
if(NOT windows_result EQUAL 0)
  message(FATAL_ERROR "the Windows codec table did not run: ${windows_result}")
endif()
execute_process(COMMAND ${NATIVE_TABLE} --compare=${OUTPUT} RESULT_VARIABLE compare_result)
if(NOT compare_result EQUAL 0)
  message(FATAL_ERROR "the codecs of Windows and POSIX differ")
endif()
