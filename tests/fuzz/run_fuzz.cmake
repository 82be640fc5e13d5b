# Builds the fuzz target with clang and runs it for SECONDS seconds on a copy of the seeds.
if(NOT CXX)
  message("clang++ not found: fuzz target skipped")
  cmake_language(EXIT 77)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz target failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed")
endif()
set(corpus ${BUILD_DIR}/corpus)
file(MAKE_DIRECTORY ${corpus})
file(GLOB seeds ${CORPUS_SEEDS}/*)
file(COPY ${seeds} DESTINATION ${corpus})
execute_process(
  COMMAND ${BUILD_DIR}/reply_fuzz -max_total_time=${SECONDS} -max_len=24000 -timeout=10
          -rss_limit_mb=2048 -artifact_prefix=${BUILD_DIR}/ -print_final_stats=1 ${corpus}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzz target found a fault (artifact in ${BUILD_DIR})")
endif()
