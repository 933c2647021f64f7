# The front door: `make run`, `make check`, `make test`, `make bench`, `make fuzz`, `make install`, `make package`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Passed to ctest by `make check`: `make check ARGS='-R yang'`, `make check ARGS='-L tsan'`.
ARGS ?=
# Leaks inside gRPC's DNS resolver (c-ares) are the runtime's, not ours.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp
FUZZ_SECONDS ?= 4
# `make install PREFIX=... DESTDIR=...`: DESTDIR stages the tree under another root.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build check test test-release test-sanitize test-tsan test-fuzz run bench fuzz install package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test: the Release build, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded ones under ThreadSanitizer, and a
# short run of every fuzz target.
test: test-release test-sanitize test-tsan test-fuzz

# The Release pass alone, the everyday loop; ARGS picks tests by ctest's own
# options (-R REGEX, -L LABEL).
check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(ARGS)

test-release: check

test-sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGNMI_SANITIZE=ON -DGNMI_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer builds and runs the test binaries whose threads are ours
# (declared THREADED, labelled tsan, built by the target gnmi_threaded_tests),
# not the whole tree. gRPC's libraries are not instrumented;
# tests/sanitizers/tsan.supp keeps their noise out by library name, so this
# build links them shared.
test-tsan: deps
	@cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGNMI_TSAN=ON -DGNMI_BENCH=OFF \
	  -DGNMI_STATIC_RUNTIME=OFF >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target gnmi_threaded_tests
	@cd $(BUILD)-tsan && $(TSAN_ENV) ctest -L tsan --output-on-failure -j $(JOBS)

test-fuzz: deps
	@scripts/run-fuzz $(FUZZ_SECONDS)

# Only the two programs the demonstration runs, not the tests and benchmarks.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gnmi gnmi-target
	@scripts/run-demo $(BUILD)/bin

bench: build
	@scripts/run-bench $(BUILD)/bin

fuzz: deps
	@scripts/run-fuzz

install: build
	@DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, in $(BUILD)/package: the installed tree under /usr, Depends
# computed by dpkg-shlibdeps from the binaries.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan build-fuzz
