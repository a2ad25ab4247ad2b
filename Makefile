# make run:  install what is missing, build, start the app on its embedded defaults
# make test: install what is missing, build with -Werror, run every test
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (as CI makes) still hits the cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# Depend mode takes the headers from the compiler's dependency file instead
# of running the preprocessor once more for every miss.
export CCACHE_DEPEND := true

.PHONY: deps configure build test run cross-check clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then $(MAKE) --no-print-directory cross-check; fi

# The Windows side of the code without Qt, built with the mingw-w64 cross compiler.
cross-check:
	@bash platform/cross/build.sh $(BUILD)/platform-win64
	@bash helper/service/cross/build.sh $(BUILD)/helper-win64

run: build
	@bash scripts/run-app $(BUILD)

clean:
	rm -rf $(BUILD)
