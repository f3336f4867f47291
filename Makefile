# make run:  install what building the runtime needs, build vntrun32 and its data, start the
#            sample application.
# make test: check the include layers (scripts/check-layers.sh), install what is missing, build
#            (sanitizer, fuzz and Windows builds), run every test: natively in the sanitizer
#            build, then the Windows build's under Wine.
#            `make test-normal` runs them in the optimised build as well.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
SANBUILD ?= build-san
FUZZBUILD = $(SANBUILD)
WINBUILD ?= build-win
FUZZ_SECONDS ?= 8
CMAKE_GEN = -G Ninja

.PHONY: all deps deps-run build build-san build-fuzz build-win run run-java run-win test test-normal test-san test-fuzz test-win check-layers clean

all: build

deps:
	@sh scripts/install-deps.sh

deps-run:
	@sh scripts/install-deps.sh run

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The sanitizer build is the fuzz build as well (clang): its runtime carries the fuzzer's coverage
# instrumentation, and the tests and the fuzz targets link that one runtime, which is compiled
# once. The runtime is optimised a little (-O1: the fuzzer runs it, the tests run faster), the
# tests are not; asserts stay on. Line tables only: the sanitizers' reports name files and lines,
# nothing else reads more. lld links the many large programs in a fraction of ld's time.
$(SANBUILD)/build.ninja:
	cmake -S . -B $(SANBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVNT_SANITIZE=ON -DVNT_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_CXX_FLAGS_DEBUG='-O1 -gline-tables-only' -DCMAKE_C_FLAGS_DEBUG='-O1 -gline-tables-only' \
		-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld

# A build folder that `make run` made has no tests: they are switched on here.
build: deps $(BUILD)/build.ninja
	@if grep -q '^VNT_TESTS:BOOL=OFF' $(BUILD)/CMakeCache.txt; then cmake -S . -B $(BUILD) -DVNT_TESTS=ON; fi
	cmake --build $(BUILD) -j $(JOBS)

build-san: deps $(SANBUILD)/build.ninja
	cmake --build $(SANBUILD) -j $(JOBS)

# The fuzz targets are the sanitizer build's (FUZZBUILD is that folder).
build-fuzz: deps $(SANBUILD)/build.ninja
	cmake --build $(SANBUILD) -j $(JOBS) --target vnt_fuzz_targets

# The Windows build: mingw-w64 cross compiler, GoogleTest from the distribution's sources; the
# data compilers run under Wine (scripts/wine-run.sh, a prefix inside the build folder).
$(WINBUILD)/build.ninja:
	cmake -S . -B $(WINBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_FLAGS_RELEASE='-O1 -DNDEBUG' -DCMAKE_C_FLAGS_RELEASE='-O1 -DNDEBUG' \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

build-win: deps $(WINBUILD)/build.ninja
	cmake --build $(WINBUILD) -j $(JOBS)

# Opens the sample application (screens compiled from data/sample, the built-in windows from
# data/system) with the runtime's own setup, message, key and video files and the sample's own
# setup over them (SMSETUP): in the terminal when there is one (Esc on the first form ends it,
# asking first once something was typed there), else headless until its input ends, saying so
# (scripts/run-sample.sh). Only the runtime and its data files are built (a fresh build folder is
# made without the tests).
SAMPLE_ENV = QDBDIR=$(CURDIR)/$(BUILD)/ SMVARS=$(BUILD)/data/setup/smvars.bin SMSETUP=$(BUILD)/data/sample/vnsetup.bin SMPATH='$(BUILD)/data/msg;$(BUILD)/data/term;$(BUILD)/data/chart;$(BUILD)/data/colour;$(BUILD)/data/report'
SAMPLE_APP = --lib $(BUILD)/data/system/vntrun4.lib --lib $(BUILD)/data/sample/sample.lib --app vnmain
run: deps-run
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVNT_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target vntrun32 vnt_data scrc scrdump
	./$(BUILD)/vntrun32 --version
	@$(SAMPLE_ENV) sh scripts/run-sample.sh ./$(BUILD)/vntrun32 $(SAMPLE_APP)

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-san: build-san
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Each fuzz target runs briefly from a scratch folder (libFuzzer writes crash files there), JOBS
# of them at a time.
test-fuzz: build-fuzz
	@sh scripts/run-fuzz.sh $(FUZZBUILD)/fuzz $(FUZZ_SECONDS) $(JOBS)

# The Windows tests under wine64, one process per suite as in the sanitizer build; Wine's debug
# output is off and a virtual display stands ready for the window tests.
# The sample application in the Windows build under wine64: the runtime and its data, the sample
# practice database, the document controls and the stand-ins of the word processor and Paint (a
# fresh build folder is made without the tests), a printer when the prefix has none (printing
# into $(WINBUILD)/printed.ps), on the display when there is one, else under xvfb-run, leaving a
# picture of the screen in $(WINBUILD)/run-win.png.
# The sample with the Java bridge (--java): the JDK's Java virtual machine of the build's
# configuration, the sample's Java handler and the runtime's Java package on the class path.
run-java: deps-run
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVNT_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target vntrun32 vnt_data
	@$(SAMPLE_ENV) SMJAVALIBRARY="$$(sed -n 's/^JAVA_JVM_LIBRARY:FILEPATH=//p' $(BUILD)/CMakeCache.txt)" \
		CLASSPATH=$(BUILD)/data/sample/vnsample.jar:$(BUILD)/config/vnt4.jar \
		sh scripts/run-sample.sh ./$(BUILD)/vntrun32 $(SAMPLE_APP) --java

run-win: deps
	@[ -f $(WINBUILD)/build.ninja ] || cmake -S . -B $(WINBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_FLAGS_RELEASE='-O1 -DNDEBUG' -DCMAKE_C_FLAGS_RELEASE='-O1 -DNDEBUG' \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVNT_TESTS=OFF
	cmake --build $(WINBUILD) -j $(JOBS) --target vntrun32 vnt_data vnt_docdb_file TOVRA_TreeView wrdgate vntwordproc vntpaint pichook vntprinter
	sh scripts/run-win.sh $(WINBUILD)

test-win: build-win
	cd $(WINBUILD) && xvfb-run -a ctest --output-on-failure -j $(JOBS)

# Every include keeps to the layer table (scripts/layers.txt); checked before anything builds.
check-layers:
	@sh scripts/check-layers.sh

# The tests run once natively, in the sanitizer build (it also catches what the optimised build
# would); the optimised build is the one `make run` uses.
test: check-layers
	$(MAKE) test-san test-fuzz test-win

clean:
	rm -rf $(BUILD) $(SANBUILD) $(WINBUILD)
