# Runs lemon on a grammar (cmake -P). The block grammar is deliberately
# ambiguous and relies on lemon's standard resolution (shift before reduce,
# earlier rule before later), so lemon reports conflicts, and rules that the
# resolution leaves unreachable, and exits non-zero. Both counts are pinned:
# any other report fails the build.
execute_process(
  COMMAND ${LEMON} -T${TEMPLATE} -d${OUT_DIR} ${GRAMMAR}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
set(report "${output}${errors}")
string(REGEX MATCHALL "[^\n]*This rule can not be reduced\\.[^\n]*" unreachable "${report}")
list(LENGTH unreachable unreachable_count)
string(REGEX REPLACE "[^\n]*This rule can not be reduced\\.[^\n]*" "" rest "${report}")
string(STRIP "${rest}" rest)
if(CONFLICTS EQUAL 0)
  set(expected "")
else()
  set(expected "${CONFLICTS} parsing conflicts.")
endif()
if(NOT rest STREQUAL expected OR NOT unreachable_count EQUAL UNREACHABLE)
  message(FATAL_ERROR "lemon on ${GRAMMAR}: expected ${CONFLICTS} conflicts and "
                      "${UNREACHABLE} unreachable rules, got:\n${report}")
endif()
