# One ctest entry per GoogleTest suite of a test program, found when ctest
# runs (as gtest_discover_tests' PRE_TEST mode finds single tests): each
# entry runs `program --gtest_filter=Suite.*` in one process. A process a
# test cost about 37 ms of CPU each (its start, Qt, the test main) on top of
# what the test itself does, some 3000 times over.
#
#   qv_discover_suites(target [PREFIX p] [LABELS l...] [ENVIRONMENT e...] [TIMEOUT s])
#
# The include file it writes runs this file again at ctest time, with
# QV_SUITES_EXE set, to list the suites and write their entries.

if(QV_SUITES_EXE)
  set(emulator "")
  foreach(part IN LISTS QV_SUITES_EMULATOR)
    string(APPEND emulator " [==[${part}]==]")
  endforeach()
  execute_process(COMMAND ${QV_SUITES_EMULATOR} "${QV_SUITES_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${QV_SUITES_WORKING_DIR}"
                  TIMEOUT 30
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE listing_error
                  RESULT_VARIABLE listed)
  set(out "")
  if(NOT listed EQUAL 0)
    # Listed again when run, so that the failure shows as a failed test.
    get_filename_component(exe_name "${QV_SUITES_EXE}" NAME)
    string(APPEND out "add_test([==[${exe_name}_LISTING]==]${emulator} [==[${QV_SUITES_EXE}]==] --gtest_list_tests)\n")
  else()
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      # A suite's line starts in column one and ends with its dot (a typed
      # or parameterised suite may add a "# TypeParam = ..." comment).
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        set(name "${QV_SUITES_PREFIX}${suite}")
        string(APPEND out "add_test([==[${name}]==]${emulator} [==[${QV_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
                          "set_tests_properties([==[${name}]==] PROPERTIES"
                          " WORKING_DIRECTORY [==[${QV_SUITES_WORKING_DIR}]==]"
                          " LABELS [==[${QV_SUITES_LABELS}]==]"
                          " ENVIRONMENT [==[${QV_SUITES_ENVIRONMENT}]==]"
                          " TIMEOUT ${QV_SUITES_TIMEOUT})\n")
      endif()
    endforeach()
  endif()
  file(WRITE "${QV_SUITES_CTEST_FILE}" "${out}")
  return()
endif()

set(QV_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(qv_discover_suites target)
  cmake_parse_arguments(S "" "PREFIX;TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 300)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(ctest_file "${dir}/${target}_suites.cmake")
  set(include_file "${dir}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QV_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${QV_SUITES_EXE}\")
  if(NOT EXISTS [==[${ctest_file}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${QV_SUITES_EXE}\" OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(QV_SUITES_EMULATOR [==[$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>]==])
    set(QV_SUITES_PREFIX [==[${S_PREFIX}]==])
    set(QV_SUITES_LABELS [==[${S_LABELS}]==])
    set(QV_SUITES_ENVIRONMENT [==[${S_ENVIRONMENT}]==])
    set(QV_SUITES_TIMEOUT [==[${S_TIMEOUT}]==])
    set(QV_SUITES_CTEST_FILE [==[${ctest_file}]==])
    set(QV_SUITES_WORKING_DIR [==[${dir}]==])
    include([==[${QV_SUITES_SCRIPT}]==])
    unset(QV_SUITES_EXE)
  endif()
  include([==[${ctest_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
unset(QV_SUITES_EXE)
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
