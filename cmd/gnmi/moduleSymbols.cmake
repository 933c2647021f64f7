# Writes OUTPUT.list, a dynamic list of the symbols MODULE leaves undefined,
# and OUTPUT.ld, a linker script naming them EXTERN; OUTPUT.stamp marks the run. Names defined by no input
# of the program (the C and C++ runtimes', the module's own libraries') are
# passed over by the linker in either.
execute_process(COMMAND ${NM} --dynamic --undefined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  string(REGEX REPLACE "@.*" "" name "${name}")
  list(APPEND names ${name})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names ";\n  " listed)
list(JOIN names "\n  " externs)
file(WRITE ${OUTPUT}.list.new "{\n  ${listed};\n};\n")
file(WRITE ${OUTPUT}.ld.new "EXTERN(\n  ${externs}\n)\n")
# Rewritten only when changed, so that gnmi is relinked only then.
file(COPY_FILE ${OUTPUT}.list.new ${OUTPUT}.list ONLY_IF_DIFFERENT)
file(COPY_FILE ${OUTPUT}.ld.new ${OUTPUT}.ld ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.list.new ${OUTPUT}.ld.new)
file(TOUCH ${OUTPUT}.stamp)
