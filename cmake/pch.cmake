# Precompiled third-party headers, shared by every target of one kind: Qt,
# nlohmann-json, GoogleTest and the standard library cost a few seconds to
# parse in nearly every translation unit. One header is built per kind and
# reused by all targets of that kind (REUSE_FROM), so it is paid once, not
# once per target. Targets without Qt (the platform layer, the stand-in core,
# the native library, the helper service) build without it.
#
# The kinds: "core" (Qt Core and json), "widgets" (also Qt Gui and Widgets)
# and "test" (also GoogleTest). A target's kind comes from what it links.
option(QV_PCH "Reuse precompiled third-party headers across targets" ON)

set(QV_PCH_CORE_HEADERS
  <algorithm> <any> <chrono> <coroutine> <cstdint> <deque> <functional> <map>
  <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
  <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString>
  <QStringList> <QThreadPool> <QTimer> <QVariant>)
set(QV_PCH_WIDGETS_HEADERS ${QV_PCH_CORE_HEADERS}
  <QColor> <QFont> <QImage> <QPainter> <QPainterPath> <QWidget>)
# GoogleTest alone: no test uses gmock's matchers or mocks.
set(QV_PCH_TEST_HEADERS ${QV_PCH_WIDGETS_HEADERS}
  <gtest/gtest.h>)

function(qv_make_pch kind)
  set(name qv_pch_${kind})
  string(TOUPPER ${kind} upper)
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/anchor.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} nlohmann_json::nlohmann_json qv_warnings)
  target_precompile_headers(${name} PRIVATE ${QV_PCH_${upper}_HEADERS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
endfunction()

if(QV_PCH)
  qv_make_pch(core Qt6::Core)
  qv_make_pch(widgets Qt6::Widgets)
  if(QV_BUILD_TESTS)
    qv_make_pch(test Qt6::Widgets GTest::gtest)
  endif()
endif()

# Gives `target` the shared header of `kind` (core, widgets or test).
function(qv_use_pch target kind)
  if(QV_PCH AND TARGET qv_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM qv_pch_${kind})
    # Few targets have a Q_OBJECT class, so most moc files are empty; an
    # empty file that loads the header still pays the header's pending
    # template instantiations, a second or two for nothing.
    get_target_property(bin ${target} BINARY_DIR)
    set_source_files_properties(${bin}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# The kind a module's dependencies call for, or "" for a module without Qt.
function(qv_pch_kind_of out)
  set(kind "")
  get_property(widget_modules GLOBAL PROPERTY QV_PCH_WIDGETS_MODULES)
  get_property(core_modules GLOBAL PROPERTY QV_PCH_CORE_MODULES)
  foreach(d ${ARGN})
    # Qt Gui alone takes the core header: the widgets one defines QT_WIDGETS_LIB,
    # which a target without Qt Widgets does not, and GCC then refuses it.
    if(d MATCHES "^Qt6::(Widgets|OpenGLWidgets)$" OR d IN_LIST widget_modules)
      set(kind widgets)
    elseif(kind STREQUAL "" AND (d MATCHES "^Qt6::" OR d IN_LIST core_modules))
      set(kind core)
    endif()
  endforeach()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()
