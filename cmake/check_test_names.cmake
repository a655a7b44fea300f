# The test tests.names_stable: every name CTest lists is readable and the
# same from build to build.
#   cmake -DCTEST=ctest -DBUILD=<build folder> -DPROGRAMS=<file, a test
#         program a line> -DDISCOVER=<GoogleTest's discovery script>
#         -DOPTIONS=<its name options> -DSCRATCH=<folder> -P check_test_names.cmake
# No name holds a parameter's printed value. And GoogleTest's discovery, run
# again over every test program, gives only names CTest lists: the run is a
# new process, laid out at other addresses than the one the build ran, so a
# name that holds an address (or anything else that changes from run to run)
# shows as a name CTest does not know.
cmake_minimum_required(VERSION 3.20)

foreach(var CTEST BUILD PROGRAMS DISCOVER SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_test_names.cmake: -D${var}=... is missing")
  endif()
endforeach()
if(NOT EXISTS "${DISCOVER}")
  message(FATAL_ERROR "GoogleTest's discovery script \"${DISCOVER}\" is missing")
endif()

execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${status})")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
set(listed "")
set(faults "")
foreach(line IN LISTS listing)
  if(line MATCHES "^ *Test +#[0-9]+: (.*)$")
    set(name "${CMAKE_MATCH_1}")
    list(APPEND listed "${name}")
    if(name MATCHES "GetParam\\(\\)|TypeParam|object <")
      list(APPEND faults "a printed parameter: ${name}")
    endif()
  endif()
endforeach()
list(LENGTH listed count)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest -N lists no test")
endif()

# The discovery script writes a CTest file of add_test() and
# set_tests_properties() calls; read here with add_test() noting the name
# (CMake itself parses the quoting), the rest ignored.
function(add_test name)
  set_property(GLOBAL APPEND PROPERTY FOUND_NAMES "${name}")
endfunction()
function(set_tests_properties)
endfunction()

set(options "")
foreach(option IN LISTS OPTIONS)
  list(APPEND options -D${option}=TRUE)
endforeach()
file(MAKE_DIRECTORY ${SCRATCH})
file(STRINGS ${PROGRAMS} programs)
set(rediscovered 0)
foreach(program IN LISTS programs)
  set(found ${SCRATCH}/found.cmake)
  file(REMOVE ${found})
  execute_process(COMMAND ${CMAKE_COMMAND} -DTEST_EXECUTABLE=${program} -DCTEST_FILE=${found}
                          -DTEST_WORKING_DIR=${SCRATCH} -DTEST_DISCOVERY_TIMEOUT=60
                          -DTEST_LIST=found_tests ${options} -P ${DISCOVER}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT EXISTS ${found})
    list(APPEND faults "discovery failed over ${program}: ${out}")
    continue()
  endif()
  set_property(GLOBAL PROPERTY FOUND_NAMES "")
  include(${found})
  get_property(names GLOBAL PROPERTY FOUND_NAMES)
  foreach(name IN LISTS names)
    math(EXPR rediscovered "${rediscovered} + 1")
    if(NOT name IN_LIST listed)
      list(APPEND faults "not a name CTest lists: ${name} (${program})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${n} faults among the test names:\n  ${text}")
endif()
message(STATUS "${count} names listed, ${rediscovered} found again by a new discovery")
