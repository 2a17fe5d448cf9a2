# evkit.exe's translation files of the examples under the emulator: the PO template, the XLIFF, the
# voice script and the merge of a translation must be the native evkit's, byte for byte.
#   cmake -DEMULATOR=wine -DEVKIT=evkit.exe -DNATIVE_EVKIT=evkit -DEXAMPLES=dir -DWORK=dir -P wine_l10n.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${EXAMPLES} DESTINATION ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}: ${ARGN}")
  endif()
endfunction()

function(expect_same native emulated)
  file(READ ${WORK}/${native} native_bytes HEX)
  file(READ ${WORK}/${emulated} emulated_bytes HEX)
  if(NOT native_bytes STREQUAL emulated_bytes)
    message(FATAL_ERROR "${emulated} under the emulator differs from the native ${native}")
  endif()
endfunction()

foreach(name texts.pot texts.xlf)
  run(${NATIVE_EVKIT} l10n extract examples -o native-${name})
  run(${EMULATOR} ${EVKIT} l10n extract examples -o emulated-${name})
  expect_same(native-${name} emulated-${name})
endforeach()
# The same scenario in a folder whose name ends in a byte that CP932 reads as a lead byte (the last byte
# of あ in UTF-8 is 0x82): the scripts keep their numbers under the emulator too.
# The folder is found by the walk, not named on the command line.
file(COPY ${EXAMPLES}/ DESTINATION ${WORK}/nested/あ)
run(${NATIVE_EVKIT} l10n extract nested -o native-folder.pot)
run(${EMULATOR} ${EVKIT} l10n extract nested -o emulated-folder.pot)
expect_same(native-folder.pot emulated-folder.pot)
run(${NATIVE_EVKIT} voice examples -o native-voice.csv)
run(${EMULATOR} ${EVKIT} voice examples -o emulated-voice.csv)
expect_same(native-voice.csv emulated-voice.csv)

# A translation of every text (its source with a mark in front), merged on both sides; then the
# emulated evkit reads the PO file it is given and writes it back as XLIFF and PO through update.
file(READ ${WORK}/native-texts.pot template)
string(REGEX REPLACE "msgid \"([^\"\n]+)\"\nmsgstr \"\"" "msgid \"\\1\"\nmsgstr \"T \\1\"" translated "${template}")
file(WRITE ${WORK}/translated.po "${translated}")
run(${NATIVE_EVKIT} l10n merge translated.po examples -o native-merged)
run(${EMULATOR} ${EVKIT} l10n merge translated.po examples -o emulated-merged)
file(GLOB merged RELATIVE ${WORK}/native-merged ${WORK}/native-merged/*)
foreach(name ${merged})
  expect_same(native-merged/${name} emulated-merged/${name})
endforeach()
foreach(name updated.po updated.xlf)
  run(${NATIVE_EVKIT} l10n update translated.po examples -o native-${name})
  run(${EMULATOR} ${EVKIT} l10n update translated.po examples -o emulated-${name})
  expect_same(native-${name} emulated-${name})
endforeach()
