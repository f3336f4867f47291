# make run:  install what is missing, build, start the runtime.
# make test: install what is missing, build (normal and sanitizer builds), run every test.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
SANBUILD ?= build-san
CMAKE_GEN = -G Ninja

.PHONY: all deps build build-san run test test-normal test-san fuzz clean

all: build

deps:
	@sh scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(SANBUILD)/build.ninja:
	cmake -S . -B $(SANBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVNT_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-san: deps $(SANBUILD)/build.ninja
	cmake --build $(SANBUILD) -j $(JOBS)

run: build
	./$(BUILD)/vntrun32 --version

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-san: build-san
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

test: test-normal test-san

clean:
	rm -rf $(BUILD) $(SANBUILD)
