# What keeps a fresh build affordable (CI may build on two cores with an
# empty cache). scripts/build-cost measures the effect of every setting here.

# Unity builds: the files of a target are compiled a few at a time in one
# translation unit, so the shared headers and their template instantiations
# are paid once per batch instead of once per file. A batch of n files costs
# less than n files apart, so a target whose files are cheap sets a larger
# batch and one with heavy files a smaller one (qv_add_module/qv_add_test
# UNITY_BATCH, or the UNITY_BUILD_BATCH_SIZE property); either way no unit
# should come near the 20 s a translation unit may take.
option(QV_UNITY "Compile targets as unity batches" ON)
set(QV_UNITY_BATCH 4 CACHE STRING "Default number of files per unity batch")
if(QV_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
  # Inside a batch every file but the first looks like a header to GCC, which
  # then flags file-local types used in members (coroutine frames) as if a
  # header had defined them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()

# lld links the test programs, each holding most of the app, in a fraction of
# the time of the default linker.
find_program(QV_LLD ld.lld)
if(QV_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Debug info: "lines" (the default) keeps file, line and function names, so
# backtraces, sanitizer reports and gdb's stepping work; "full" adds the
# types and locals a debugger shows, at about a sixth more compile time;
# "none" leaves it out, for a build nobody debugs: CI's, whose folder is
# thrown away after the run (make passes it when CI is set; line tables
# cost about 3 % of a unit's compile and assembly).
# Developers who want to inspect variables configure -DQV_DEBUG_INFO=full.
# The optimised builds (the core's second run, the release check) take the
# same: full debug info made the release check's folder some 27 GB.
set(QV_DEBUG_INFO lines CACHE STRING "Debug info in Debug and RelWithDebInfo builds: lines, full or none")
set_property(CACHE QV_DEBUG_INFO PROPERTY STRINGS lines full none)
if(QV_DEBUG_INFO STREQUAL "lines")
  set(qv_g "-g1")
elseif(QV_DEBUG_INFO STREQUAL "none")
  set(qv_g "-g0")
elseif(NOT QV_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "QV_DEBUG_INFO must be lines, full or none, not ${QV_DEBUG_INFO}")
endif()
if(DEFINED qv_g)
  foreach(lang C CXX)
    foreach(config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1${qv_g}\\2" CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
  # With line tables only there are no locals to show, so -O0's one gain,
  # every variable visible in a debugger, is gone anyway; -Og inlines the
  # small template functions that -O0 emits again in every unit, so a unit
  # compiles faster, objects are a third of the size and the tests run
  # faster. Line tables need no variable tracking either.
  # QV_DEBUG_INFO=full keeps -O0, and so does the sanitizer build, whose
  # instrumentation with the optimiser on brings GCC's flow warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT QV_FUZZ AND NOT QV_SANITIZE)
    foreach(lang C CXX)
      string(APPEND CMAKE_${lang}_FLAGS_DEBUG " -Og -fno-var-tracking -fno-var-tracking-assignments")
    endforeach()
  endif()
endif()

# Debug info goes into .dwo files beside the objects: the linker no longer
# copies it into every program.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT QV_DEBUG_INFO STREQUAL "none")
  add_compile_options($<$<CONFIG:Debug>:-gsplit-dwarf>)
endif()


# GCC collects its garbage from a heap of 128 MB up. The heaviest units here
# allocate 0.9-1.2 GB, nearly all of it live to the end, so a collection
# frees little and costs a tenth of their compile time (a heap of 512 MB
# still collected in the three largest, about 1.5 s each, for 5 % less peak
# memory). Below 2 GB no unit collects at all.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-heapsize=2097152)
endif()
