# One static library per source folder ("module"); the app library and the
# programs link the modules they need. Sources are found by glob so that
# adding a file needs no edit here.
#
#   qv_add_module(qv_common APP DEPS Qt6::Core ... [UNITY_BATCH n] [SOLO file...])
# APP marks a module of the app library. Modules must not rely on static
# initialisers to register themselves: a static library only contributes the
# objects something references.
function(qv_add_module name)
  cmake_parse_arguments(M "APP" "DIR;UNITY_BATCH" "DEPS;PRIVATE_DEPS;SOLO" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${M_DIR}/*.cpp ${M_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE qv_warnings ${M_PRIVATE_DEPS})
  if(M_UNITY_BATCH)
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${M_UNITY_BATCH})
  endif()
  qv_compile_alone(${M_DIR} ${M_SOLO})
  if(M_APP)
    set_property(GLOBAL APPEND PROPERTY QV_APP_MODULES ${name})
  endif()
  qv_pch_kind_of(kind ${M_DEPS} ${M_PRIVATE_DEPS})
  if(kind)
    string(TOUPPER ${kind} upper)
    set_property(GLOBAL APPEND PROPERTY QV_PCH_${upper}_MODULES ${name})
    qv_use_pch(${name} ${kind})
  endif()
endfunction()

# SOLO files are the heavy ones of a folder: each is compiled on its own, so
# that no unity batch grows past what one file should cost.
function(qv_compile_alone dir)
  foreach(f ${ARGN})
    if(NOT EXISTS ${dir}/${f})
      message(FATAL_ERROR "SOLO names ${f}, which is not in ${dir}")
    endif()
    set_source_files_properties(${dir}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# One test program per test folder; each gtest suite becomes its own ctest
# test (cmake/gtest_suites.cmake) so that `ctest -j` spreads them. UI tests
# run offscreen.
#
#   qv_add_test(test_app_common DIR ... LIBS qv_common LABELS common [UNITY_BATCH n] [PREFIX p] [SOLO file...]
#               [NEEDS_DISPLAY] [PROCESS_PER_TEST])
# PREFIX goes in front of every ctest name, so `ctest -R p` selects them.
# NEEDS_DISPLAY runs the program's tests (and their listing) on an X server
# of their own (xvfb-run -a, the xcb platform), so they run instead of skipping.
# PROCESS_PER_TEST makes each test case its own ctest test and process, for
# a program whose tests cannot share one.
function(qv_add_test name)
  cmake_parse_arguments(T "NEEDS_DISPLAY;PROCESS_PER_TEST" "DIR;UNITY_BATCH;PREFIX" "LIBS;LABELS;SOURCES;SOLO" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp ${T_DIR}/*.h)
  add_executable(${name} ${srcs} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest qv_test_main qv_warnings)
  if(T_UNITY_BATCH)
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${T_UNITY_BATCH})
  endif()
  qv_compile_alone(${T_DIR} ${T_SOLO})
  qv_use_pch(${name} test)
  if(T_NEEDS_DISPLAY)
    qv_run_under_xvfb(${name})
  endif()
  if(T_PROCESS_PER_TEST)
    gtest_discover_tests(${name}
      TEST_PREFIX "${T_PREFIX}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 30
      PROPERTIES LABELS "${T_LABELS}"
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 TIMEOUT 120)
  else()
    qv_discover_suites(${name} PREFIX "${T_PREFIX}" LABELS ${T_LABELS} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       TIMEOUT 300)
  endif()
endfunction()

# Runs a test program's discovered tests under xvfb-run -a on the xcb
# platform; call before gtest_discover_tests. Without xvfb-run nothing
# changes (the tests skip as before).
function(qv_run_under_xvfb target)
  find_program(QV_XVFB_RUN xvfb-run)
  if(QV_XVFB_RUN)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${QV_XVFB_RUN};-a;env;QT_QPA_PLATFORM=xcb")
  endif()
endfunction()

# A benchmark program per file in bench/.
function(qv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main qv_warnings)
endfunction()

# Adds every subfolder (relative to the current one) that has a CMakeLists.txt.
function(qv_add_existing_subdirs)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt, in path
# order, so that a new test, bench or tool folder needs no edit of a shared list.
# Those folders do not add subfolders themselves.
function(qv_add_all_subdirs)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    set(skip OFF)
    foreach(s ${QV_SKIP_DIRS})
      if(d STREQUAL s OR d MATCHES "^${s}/")
        set(skip ON)
      endif()
    endforeach()
    if(NOT skip)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# Test commands that run a tool, a script or the program itself (not a test
# program, whose main makes its own folders) get a runtime and a temporary
# folder of their own in the build tree: left unset, Qt and the app make
# theirs in the shared /tmp, and tests side by side would meet there.
# TEMP_ONLY keeps the runtime folder as it is: the program binds its core's
# pipe there, and the build tree's paths may be too long for a socket.
#
#   qv_test_folders([TEMP_ONLY] test...)
function(qv_test_folders)
  cmake_parse_arguments(F "TEMP_ONLY" "" "" ${ARGN})
  foreach(t IN LISTS F_UNPARSED_ARGUMENTS)
    string(MAKE_C_IDENTIFIER "${t}" id)
    set(root "${CMAKE_BINARY_DIR}/test-folders/${id}")
    file(MAKE_DIRECTORY "${root}/temp")
    set_property(TEST "${t}" APPEND PROPERTY ENVIRONMENT_MODIFICATION "QUORVEX_TEMP_DIR=set:${root}/temp")
    if(NOT F_TEMP_ONLY)
      file(MAKE_DIRECTORY "${root}/runtime")
      file(CHMOD "${root}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
      set_property(TEST "${t}" APPEND PROPERTY ENVIRONMENT_MODIFICATION "XDG_RUNTIME_DIR=set:${root}/runtime")
    endif()
  endforeach()
endfunction()
