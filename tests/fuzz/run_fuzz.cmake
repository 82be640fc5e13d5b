# Builds the fuzz targets with clang and runs each for SECONDS seconds on a copy of its seeds
# (CORPUS_SEEDS/<target without "_fuzz">). TARGETS is a comma-separated list.
if(NOT CXX)
  message("clang++ not found: fuzz targets skipped")
  cmake_language(EXIT 77)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz targets failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed")
endif()
string(REPLACE "," ";" targets "${TARGETS}")
foreach(target IN LISTS targets)
  string(REGEX REPLACE "_fuzz$" "" seeds_name ${target})
  set(corpus ${BUILD_DIR}/corpus/${seeds_name})
  file(MAKE_DIRECTORY ${corpus})
  file(GLOB seeds ${CORPUS_SEEDS}/${seeds_name}/*)
  file(COPY ${seeds} DESTINATION ${corpus})
  message("== ${target}")
  execute_process(
    COMMAND ${BUILD_DIR}/${target} -max_total_time=${SECONDS} -max_len=24000 -timeout=10
            -rss_limit_mb=2048 -artifact_prefix=${BUILD_DIR}/${target}- -print_final_stats=1
            ${corpus}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${target} found a fault (artifact in ${BUILD_DIR})")
  endif()
endforeach()
