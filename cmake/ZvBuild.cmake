# Shared compile settings for our own targets.

# The eight deliverables: build id, index into the per-build constant records.
set(ZV_BUILDS zvplot_ja10 zvplot_de10 zvplot_zh10 zvplot_it10 zvplot_es10
              zvplot_ko9 zvplot_fr9 zvplot_ru9)

# Warnings of our own code. The tests, benchmarks and fuzz targets take
# zv_test_warnings; the libraries and programs take zv_warnings, which adds
# -Wconversion (a conversion that may change a value; signedness only as gcc
# counts it in C++, so clang's sign conversions are left out): the tests
# build their cases from literals and random numbers, where it would only
# ask for casts.
add_library(zv_test_warnings INTERFACE)
target_compile_options(zv_test_warnings INTERFACE -Wall -Wextra -Wshadow)
if(ZV_WERROR)
  target_compile_options(zv_test_warnings INTERFACE -Werror)
endif()
add_library(zv_warnings INTERFACE)
target_link_libraries(zv_warnings INTERFACE zv_test_warnings)
target_compile_options(zv_warnings INTERFACE -Wconversion
                       $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)

if(ZV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# zv_add_test_objects(<target> SOURCES ... LIBS ...): test sources that run
# in more than one build, compiled once; each build's test program takes
# $<TARGET_OBJECTS:<target>> as a source and links its own zv_this_<build>.
function(zv_add_test_objects target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} OBJECT ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zv_test_warnings GTest::gmock GTest::gtest)
endfunction()

# A test's CTest name is the one GoogleTest gives it (a parameterised case
# named by its suite's name generator), never with the parameter's printed
# value in it: a value GoogleTest cannot print shows as the bytes of the
# object, addresses among them, so such names would change from build to
# build (and from run to run). Checked by the test tests.names_stable.
set(ZV_GTEST_NAME_OPTIONS NO_PRETTY_TYPES NO_PRETTY_VALUES)

# zv_add_tests(<target> SOURCES ... LIBS ... [COST N]): one GoogleTest
# binary, registered with CTest test by test. COST marks a binary of long
# tests, which a parallel run then starts first.
function(zv_add_tests target)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zv_test_warnings
                        GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} ${ZV_GTEST_NAME_OPTIONS} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZV_OUT_DIR=${ZV_OUT_DIR}" COST ${ARG_COST})
  set_property(GLOBAL APPEND PROPERTY ZV_GTEST_PROGRAMS ${target})
endfunction()

# zv_add_test_names_check(): the test tests.names_stable over every program
# zv_add_tests made; called once, after the last of them.
function(zv_add_test_names_check)
  get_property(programs GLOBAL PROPERTY ZV_GTEST_PROGRAMS)
  set(list "")
  foreach(program IN LISTS programs)
    string(APPEND list "$<TARGET_FILE:${program}>\n")
  endforeach()
  set(listFile ${CMAKE_BINARY_DIR}/gtest_programs.txt)
  file(GENERATE OUTPUT ${listFile} CONTENT "${list}")
  add_test(NAME tests.names_stable
           COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
                   -DPROGRAMS=${listFile} -DDISCOVER=${_GOOGLETEST_DISCOVER_TESTS_SCRIPT}
                   "-DOPTIONS=${ZV_GTEST_NAME_OPTIONS}"
                   -DSCRATCH=${CMAKE_BINARY_DIR}/names_stable
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_test_names.cmake)
endfunction()
