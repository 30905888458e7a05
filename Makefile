# make run: install what is missing, build, and run the program (in a window when a
#           display is there, headless otherwise).
# make test: install, build and run the whole suite, sanitizer build included.
# make bench: install, build and run the benchmarks.
# make fuzz: every fuzzer for FUZZ_SECONDS (600) each with a fresh seed; findings are kept
#            in fuzz-findings/ (see scripts/fuzz). FUZZ=name limits it to matching fuzzers.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)

test: deps
	@JOBS=$(JOBS) scripts/test

bench: build
	@scripts/bench $(BUILD)

fuzz: deps
	@JOBS=$(JOBS) scripts/fuzz $(FUZZ)

clean:
	rm -rf build build-san
