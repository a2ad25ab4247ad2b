# make run:  install what is missing, build, start the app on its embedded defaults
#            (make run ARGS="--screenshot shot.png" passes arguments to the program)
# make test: install what is missing, build with -Werror, run every test
#            (with CI set: the one build is instrumented with ASan, LeakSanitizer and UBSan)
# make bench: build the benchmarks of bench/ (not part of `make test`)
BUILD ?= build
# The proxy core once more, optimised: lifetime faults across co_await hide
# in Debug. Only the core and its test are built there.
OPT_BUILD ?= $(BUILD)/proxy-core-opt
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (as CI makes) still hits the cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
# No include_file_mtime/ctime sloppiness: a header edited while a compile
# reads it (a checkout or merge during a build) would store the old object
# under the new header's hash, and every later build would take it.
export CCACHE_SLOPPINESS := pch_defines,time_macros
# Depend mode takes the headers from the compiler's dependency file instead
# of running the preprocessor once more for every miss.
export CCACHE_DEPEND := true
# CI (CI set, as CI services do) builds from an empty cache it then throws
# away: every compile would be a miss paying ccache's hashing and storing.
# A CI that keeps its cache between runs passes QV_COMPILER_CACHE=ON.
QV_COMPILER_CACHE ?= $(if $(CI),OFF,ON)
# The cross builds' scripts read it too.
export QV_COMPILER_CACHE
# CI's build folder is thrown away after the run and nobody steps through
# it: it goes without line tables (cmake/build_cost.cmake).
QV_DEBUG_INFO ?= $(if $(CI),none,lines)

# The whole suite under AddressSanitizer (LeakSanitizer on) and
# UndefinedBehaviorSanitizer: `make sanitize` in a build folder of its own,
# and CI's one build (CI set): a test that reads freed memory or leaks fails
# there, which a plain Debug build lets pass. The programs the tests start
# (the app, the core, the helper) are built with them and read the same
# options, so their reports fail the tests that check their exit.
SANITIZE_BUILD ?= build-sanitize
QV_SANITIZE ?= $(if $(CI),ON,OFF)
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitize-suppressions.txt:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# No session bus: without an address libdbus forks to start one, and the
# forked child of a sanitized program can hang for good in the allocator
# (another thread held its lock at the fork), the program's D-Bus thread
# and then its main thread waiting on it. Tests run without a desktop bus.
NO_SESSION_BUS := DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-session-bus
TEST_ENV := $(NO_SESSION_BUS) $(if $(filter ON,$(QV_SANITIZE)),$(SANITIZER_ENV))
# The sanitized build is compiled with clang where it is installed (the
# base packages have it): its instrumented compiles take about a third less
# time than GCC's, which is most of CI's two-core build. The plain and the
# optimised builds stay on GCC, whose flow warnings they are there for.
SANITIZE_COMPILER := $(if $(shell command -v clang++ 2>/dev/null),-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
BUILD_COMPILER := $(if $(filter ON,$(QV_SANITIZE)),$(SANITIZE_COMPILER))

# The fuzz targets of fuzz/ (clang's libFuzzer with ASan and UBSan), in a
# build folder of their own; each runs FUZZ_SECONDS. Not part of `make test`:
# run it before landing a change to a reader of outside input.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

# The whole app and its tests once more, optimised with -Werror, in a
# folder of its own: GCC's flow warnings (-Wmaybe-uninitialized and the like)
# only appear with the optimiser on. Not part of `make test`.
RELEASE_BUILD ?= build-release

.PHONY: deps configure build bench test test-core-opt opt-core-build later-builds test-windows run cross-check cross-check-stage sanitize fuzz release-check clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON -DQV_SANITIZE=$(QV_SANITIZE) \
	  -DQV_COMPILER_CACHE=$(QV_COMPILER_CACHE) -DQV_DEBUG_INFO=$(QV_DEBUG_INFO) $(BUILD_COMPILER) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The benchmarks of bench/, built (not run): `make test` leaves them out.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benches

# The main tests run while the later stages' builds (later-builds) run beside
# them at the lowest priority, on what the tests leave idle; then the later
# stages run on what is built (scripts/test-stages).
test: build
	@$(TEST_ENV) MAKE="$(MAKE)" bash scripts/test-stages $(BUILD) $(JOBS)

test-core-opt: deps opt-core-build
	@cd $(OPT_BUILD) && ctest -j $(JOBS) -L proxy_core --output-on-failure --timeout 300

opt-core-build:
	@cmake -S . -B $(OPT_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DQV_BUILD_BENCH=OFF \
	  -DQV_COMPILER_CACHE=$(QV_COMPILER_CACHE) -DQV_DEBUG_INFO=$(QV_DEBUG_INFO) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(OPT_BUILD) -j $(JOBS) --target test_proxy_core

# Everything the stages after the main tests build, run nothing.
later-builds: opt-core-build
	@$(MAKE) --no-print-directory cross-check-stage
	@QV_WINE_BUILD_ONLY=1 JOBS=$(JOBS) bash tests/cross/run-wine.sh $(BUILD)/windows-tests

# The cross build as a stage of make test: where Wine can run the Windows
# tests, their build compiles the same platform and helper sources for
# Windows (with the same compiler and flags, and the tests besides), so the
# cross build would only compile them a second and third time.
cross-check-stage:
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then \
	  if command -v wine >/dev/null && command -v wineserver >/dev/null; then \
	    echo "cross-check: the platform layer and the helper are built for Windows by the Windows tests"; \
	  else $(MAKE) --no-print-directory cross-check; fi; \
	fi

# The Windows side of the code without Qt, built with the mingw-w64 cross compiler.
cross-check:
	@JOBS=$(JOBS) bash platform/cross/build.sh $(BUILD)/platform-win64
	@JOBS=$(JOBS) bash helper/service/cross/build.sh $(BUILD)/helper-win64

# The Windows side run for real: the platform and helper tests cross-built and
# run under Wine in a prefix of their own (skipped, with a line saying so,
# without the cross compiler or Wine).
test-windows:
	@JOBS=$(JOBS) bash tests/cross/run-wine.sh $(BUILD)/windows-tests

# The whole suite, the route sweep, the real-window stage and the app's own
# exits included, in its own build folder (CI runs the same in its one build).
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON -DQV_SANITIZE=ON \
	  -DQV_BUILD_BENCH=OFF -DQV_COMPILER_CACHE=$(QV_COMPILER_CACHE) -DQV_DEBUG_INFO=$(QV_DEBUG_INFO) $(SANITIZE_COMPILER) \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(NO_SESSION_BUS) $(SANITIZER_ENV) ctest -j $(JOBS) --output-on-failure --timeout 300

fuzz:
	@bash scripts/install-deps --fuzz
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target qv_fuzz
	@bash fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The benchmarks are built here too (optimised, -Werror): `make test` leaves
# them out, and this is where they are meant to run: each once, briefly, and a
# bench that reports an error fails the check.
release-check: deps
	@cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DQV_BUILD_BENCH=ON \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS) --target all benches
	@cd $(RELEASE_BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300
	@bash scripts/run-benches $(RELEASE_BUILD)

ARGS ?=

run: build
	@bash scripts/run-app $(BUILD) $(ARGS)

clean:
	rm -rf $(BUILD)
