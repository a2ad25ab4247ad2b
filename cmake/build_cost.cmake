# What keeps a fresh build affordable (CI may build on two cores with an
# empty cache). scripts/build-cost measures the effect of every setting here.

# Unity builds: the files of a target are compiled a few at a time in one
# translation unit, so the shared headers and their template instantiations
# are paid once per batch instead of once per file. Batches stay small so
# that no translation unit takes long on its own; a target with heavy files
# sets a smaller batch (qv_add_module/qv_add_test UNITY_BATCH).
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

# Debug info goes into .dwo files beside the objects: the linker no longer
# copies it into every program.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<CONFIG:Debug>:-gsplit-dwarf>)
endif()

# One precompiled header of the standard library, Qt Core and nlohmann-json,
# built once and shared by every module and test (a header per target would
# cost more to build than it saves). -Winvalid-pch turns a header GCC cannot
# use into an error rather than a silent slow build. Off by default: GCC's
# loading of the large header cost more system time than the parsing it
# saved (58 against 39 CPU-minutes for a fresh build, measured with
# scripts/build-cost).
option(QV_PCH "Share one precompiled header between targets" OFF)
set(QV_PCH_HEADERS
  <algorithm> <any> <chrono> <coroutine> <cstdint> <exception> <functional> <map>
  <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view> <thread>
  <type_traits> <unordered_map> <utility> <variant> <vector>
  <QByteArray> <QObject> <QString> <QThreadPool> <QVariant>
  <nlohmann/json.hpp>)
if(QV_PCH)
  file(WRITE ${CMAKE_BINARY_DIR}/qv_pch.cpp "// precompiled header holder\n")
  add_library(qv_pch STATIC ${CMAKE_BINARY_DIR}/qv_pch.cpp)
  target_link_libraries(qv_pch PRIVATE Qt6::Core nlohmann_json::nlohmann_json qv_warnings)
  set_target_properties(qv_pch PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
  target_precompile_headers(qv_pch PRIVATE ${QV_PCH_HEADERS})
  target_compile_options(qv_pch PRIVATE -Winvalid-pch)
endif()

# Shares the precompiled header with `target` (a module, test or program
# that uses Qt Core).
function(qv_share_pch target)
  if(QV_PCH)
    target_precompile_headers(${target} REUSE_FROM qv_pch)
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()
