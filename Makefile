# make run: install what is missing, build, and run the program (in a window when a
#           display is there, headless otherwise).
# make test: install, build and run the whole suite, sanitizer build included.
# make bench: install, build and run the benchmarks.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all deps build run test bench clean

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

clean:
	rm -rf build build-san
