# The fuzz targets of PROJECT_DIR (clang, libFuzzer), in BUILD_DIR. MODE:
#   build  - configures and builds them;
#   corpus - runs each from its seeds (CORPUS_SEEDS/<target without "_fuzz">) with a fixed seed
#            and a fixed number of inputs (RUNS, TARGET:RUNS in TARGETS for another): the same
#            inputs on every run, a few seconds a target;
#   long   - runs each for $ENV{VEDRA_FUZZ_SECONDS} seconds with a random seed, its corpus
#            growing in BUILD_DIR/corpus from one run to the next; skipped when the variable is
#            not set, so that an ordinary run of every test does not fuzz for minutes.
# TARGETS is a comma-separated list. A fault leaves its input as BUILD_DIR/<target>-crash-...
# A skip prints "fuzz: skipped" (the tests' SKIP_REGULAR_EXPRESSION).
if(NOT CXX)
  message("fuzz: skipped, clang++ not found")
  return()
endif()
if(MODE STREQUAL "long" AND NOT "$ENV{VEDRA_FUZZ_SECONDS}" MATCHES "^[1-9][0-9]*$")
  message("fuzz: skipped, VEDRA_FUZZ_SECONDS is not set (the long fuzz runs only when asked for)")
  return()
endif()
string(REPLACE "," ";" entries "${TARGETS}")
set(targets "")
foreach(entry IN LISTS entries)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 target)
  list(APPEND targets ${target})
  set(runs_${target} ${RUNS})
  list(LENGTH parts count)
  if(count GREATER 1)
    list(GET parts 1 runs_${target})
  endif()
endforeach()

if(MODE STREQUAL "build")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz targets failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 2 RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the fuzz targets failed")
  endif()
  return()
endif()

foreach(target IN LISTS targets)
  if(NOT EXISTS ${BUILD_DIR}/${target})
    message(FATAL_ERROR "${BUILD_DIR}/${target} is missing: run the test fuzz_build first")
  endif()
endforeach()

set(common -max_len=24000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
# The fixed run also fixes the addresses: the fuzzer learns from compared values, pointers among
# them, and with addresses laid out at random the same seed led to other inputs (imcode_fuzz).
find_program(SETARCH setarch)
set(fixed_addresses "")
if(SETARCH)
  execute_process(COMMAND uname -m OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(fixed_addresses ${SETARCH} ${machine} -R)
endif()
foreach(target IN LISTS targets)
  string(REGEX REPLACE "_fuzz$" "" seeds_name ${target})
  if(MODE STREQUAL "corpus")
    # New inputs go to an emptied folder of their own, so that the next run starts from the
    # committed seeds alone; seed and count fixed, the run is the same every time.
    set(found ${BUILD_DIR}/corpus-fixed/${seeds_name})
    file(REMOVE_RECURSE ${found})
    file(MAKE_DIRECTORY ${found})
    set(command ${fixed_addresses} ${BUILD_DIR}/${target} -seed=20261213 -runs=${runs_${target}} ${common}
                -artifact_prefix=${BUILD_DIR}/${target}- ${found} ${CORPUS_SEEDS}/${seeds_name})
  elseif(MODE STREQUAL "long")
    set(seconds $ENV{VEDRA_FUZZ_SECONDS})
    set(corpus ${BUILD_DIR}/corpus/${seeds_name})
    file(MAKE_DIRECTORY ${corpus})
    set(command ${BUILD_DIR}/${target} -max_total_time=${seconds} ${common}
                -artifact_prefix=${BUILD_DIR}/${target}- ${corpus} ${CORPUS_SEEDS}/${seeds_name})
  else()
    message(FATAL_ERROR "MODE must be build, corpus or long")
  endif()
  string(JOIN " " shown ${command})
  message("== ${target}: ${shown}")
  execute_process(COMMAND ${command} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${target} found a fault; its input is in ${BUILD_DIR}/${target}-*; "
                        "run again with: ${BUILD_DIR}/${target} FILE")
  endif()
endforeach()
