# A benchmark's checks against its own steps broken on purpose, at small sizes (cmake -P):
#   -DBENCH=<program> -DSTEPS=<step>[,<step>...] [-DARGS=<argument>[,<argument>...]]
# The benchmark run as it is must pass (exit code 0, nothing failed); run again with each step broken
# (TERVALON_BENCH_BREAK), it must say that it failed and exit with 1, neither passing nor crashing.

set(ENV{TERVALON_BENCH_SCALE} 100)
set(ENV{TERVALON_BENCH_ROUNDS} 1)
string(REPLACE "," ";" steps "${STEPS}")
string(REPLACE "," ";" args "${ARGS}")

function(run_benchmark broken code_var output_var)
  set(ENV{TERVALON_BENCH_BREAK} "${broken}")
  execute_process(COMMAND ${BENCH} ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${code_var} "${code}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

run_benchmark("" code output)
if(NOT code STREQUAL "0" OR output MATCHES "FAILED:")
  message(FATAL_ERROR "${BENCH} as it is did not pass (exit ${code}):\n${output}")
endif()

foreach(step IN LISTS steps)
  run_benchmark("${step}" code output)
  if(NOT code STREQUAL "1" OR NOT output MATCHES "FAILED: " OR NOT output MATCHES "The benchmark failed")
    message(FATAL_ERROR "${BENCH} with the step ${step} broken did not fail as it must (exit ${code}):\n${output}")
  endif()
  if(output MATCHES "[: ](met|missed)([);, ]|\n)")
    message(FATAL_ERROR "${BENCH} with the step ${step} broken still printed a figure:\n${output}")
  endif()
endforeach()
