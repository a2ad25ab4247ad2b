# Third-party libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg Concurrent OpenGL OpenGLWidgets)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(ZLIB REQUIRED)
find_package(ZXing REQUIRED)
find_package(PkgConfig REQUIRED)
# libzip's CMake package wants the zip tools installed; pkg-config does not.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102)
if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Header-only libraries without CMake packages.
add_library(qv_asio INTERFACE)
target_compile_definitions(qv_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
# Asio looks for co_await under clang only through libc++'s experimental
# header; with libstdc++ the standard <coroutine> is there and asio uses it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_definitions(qv_asio INTERFACE ASIO_HAS_CO_AWAIT=1)
endif()
target_link_libraries(qv_asio INTERFACE Threads::Threads)
# Debian's cpp-httplib is split: the header declares, libcpp-httplib.so implements.
find_library(QV_HTTPLIB_LIBRARY NAMES cpp-httplib REQUIRED)
add_library(qv_httplib INTERFACE)
target_compile_definitions(qv_httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
target_link_libraries(qv_httplib INTERFACE ${QV_HTTPLIB_LIBRARY} OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

set(CMAKE_AUTOMOC ON)
