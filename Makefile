# The project's commands: `make run` plays the game, `make test` builds and runs every test.
# `make test SANITIZE=address,undefined` (or thread) builds a sanitized copy in its own folder.
# `make fuzz FUZZ_SECONDS=300` builds the fuzz targets with clang and runs each in turn.

SANITIZE ?=
comma := ,
BUILD_DIR := build$(if $(SANITIZE),-$(subst $(comma),-,$(SANITIZE)))
JOBS ?= $(shell nproc)
# `make fuzz` runs every target this long on its generated corpus (0: build only).
FUZZ_SECONDS ?= 60
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=$(SANITIZE)
# ccache, when installed, lets several checkouts share compiled objects.
ifneq ($(shell command -v ccache),)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR := $(abspath .)
export CCACHE_NOHASHDIR := 1
endif

# Tests run headless and never touch the user's files. llvmpipe renders on the calling thread
# (LP_NUM_THREADS=0): its worker threads are not instrumented and confuse ThreadSanitizer.
TEST_HOME = $(abspath $(BUILD_DIR))/test-home
# GCC 12's address sanitizer misreads the dynamic TLS blocks that the kept GL driver leaves, and
# its leak check then crashes at exit; nothing of ours lives in dynamic TLS, so it is not tracked.
# ThreadSanitizer leaves the uninstrumented OpenAL library's own handover alone (the file says why).
SANITIZER_ENV = $(if $(findstring address,$(SANITIZE)),ASAN_OPTIONS=intercept_tls_get_addr=0) \
	$(if $(findstring thread,$(SANITIZE)),TSAN_OPTIONS=suppressions=$(abspath tests/thread-sanitizer.supp))
HEADLESS_ENV = SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null LP_NUM_THREADS=0 $(SANITIZER_ENV) \
	HOME=$(TEST_HOME) XDG_DATA_HOME=$(TEST_HOME)/share TMPDIR=$(TEST_HOME)/tmp

.PHONY: all deps configure build test run bench fuzz format clean

all: build

deps:
	@tools/install-deps.sh test

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@rm -rf $(TEST_HOME) && mkdir -p $(TEST_HOME)/share $(TEST_HOME)/tmp
	@cd $(BUILD_DIR) && $(HEADLESS_ENV) ctest --output-on-failure -j $(JOBS)

run: build
	$(BUILD_DIR)/runner $(ARGS)

bench:
	@tools/install-deps.sh bench
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUNNER_BENCH=ON -DRUNNER_TESTS=OFF -DRUNNER_TESTING=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$$b"; done; true

fuzz:
	@tools/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DRUNNER_FUZZ=ON -DSANITIZE=address,undefined,fuzzer-no-link >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@mkdir -p build-fuzz/crashes
	@[ "$(FUZZ_SECONDS)" = 0 ] || for t in build-fuzz/tests/fuzz/fuzz_*; do n=$${t##*/fuzz_}; \
		echo "== $$n ($(FUZZ_SECONDS) s)"; $$t -max_total_time=$(FUZZ_SECONDS) \
		-artifact_prefix=build-fuzz/crashes/$$n- build-fuzz/tests/fuzz/corpus/$$n || exit 1; done

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

clean:
	rm -rf build build-* 
