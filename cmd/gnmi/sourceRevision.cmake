# Writes OUTPUT, a header naming the git revision the sources in SOURCE_DIR
# were built from (empty outside a git checkout). Run at every build; the
# header is replaced only when its text changes, so an unchanged revision
# rebuilds nothing.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
set(changes "")
if(failed)
  set(revision "")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(changes STREQUAL "")
  set(modified "false")
else()
  set(modified "true")
endif()
file(WRITE "${OUTPUT}.new"
     "#pragma once\n"
     "// Written by cmd/gnmi/sourceRevision.cmake at build time.\n"
     "#define GNMI_SOURCE_REVISION \"${revision}\"\n"
     "#define GNMI_SOURCE_MODIFIED ${modified}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
