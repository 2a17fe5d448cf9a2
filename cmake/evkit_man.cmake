# Makes the manual page of evkit from its --help: the overview with help2man, then the --help of each of
# its commands as a section of the page.
#   cmake -DEVKIT=path/to/evkit -DHELP2MAN=path/to/help2man -DOUTPUT=evkit.1 -P evkit_man.cmake
execute_process(COMMAND ${EVKIT} --help OUTPUT_VARIABLE overview COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE ".*\nSubcommands:\n" "" listed "${overview}")
string(REGEX MATCHALL "\n?  ([a-z]+) " names "\n${listed}")
set(include "${OUTPUT}.commands")
file(WRITE ${include} "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${EVKIT} ${name} --help OUTPUT_VARIABLE usage COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\\" "\\\\" usage "${usage}")
  file(APPEND ${include} ".SS \"evkit ${name}\"\n.nf\n${usage}.fi\n")
endforeach()
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                        "--name=checks, builds and explores event scripts and trigger-filter tables"
                        --include=${include} --output=${OUTPUT} ${EVKIT} COMMAND_ERROR_IS_FATAL ANY)
