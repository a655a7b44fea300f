# Shared compile settings for our own targets.

# The eight deliverables: build id, index into the per-build constant records.
set(ZV_BUILDS zvplot_ja10 zvplot_de10 zvplot_zh10 zvplot_it10 zvplot_es10
              zvplot_ko9 zvplot_fr9 zvplot_ru9)

add_library(zv_warnings INTERFACE)
target_compile_options(zv_warnings INTERFACE -Wall -Wextra)
if(ZV_WERROR)
  target_compile_options(zv_warnings INTERFACE -Werror)
endif()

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
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zv_warnings GTest::gmock GTest::gtest)
endfunction()

# zv_add_tests(<target> SOURCES ... LIBS ...): one GoogleTest binary,
# registered with CTest test by test.
function(zv_add_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zv_warnings
                        GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZV_OUT_DIR=${ZV_OUT_DIR}")
endfunction()
