# make run   - set up, build and start the game (local server + client)
# make test  - set up, build and run every test
# make screenshots - pictures of the client's windows in BUILD/screenshots/
# make sanitize - the client and its tests (the window chaos test among them) built with
#                 AddressSanitizer and UndefinedBehaviorSanitizer in SANITIZE_BUILD, and run
# make tsan  - ThreadSanitizer over the core, net, server and bot tests (in build-tsan/)
# make asan  - AddressSanitizer and UBSan over the whole suite (in build-asan/)
# make bench - build and run the benchmarks
# make fuzz  - build the libFuzzer targets (clang) in build-fuzz/ and run each for a while
# make package - Debian packages of the client, the server and the bot in BUILD/packages/,
#                then installed into a scratch folder and started (scripts/test-packages)
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench fuzz package screenshots sanitize tsan asan clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Builds only the client and the server, quietly: the terminal shows a few lines, the whole
# build output goes to $(BUILD)/build-run.log (its end is shown when the build fails).
run: configure
	@echo "make run: building the client and the server (output in $(BUILD)/build-run.log) ..."
	@cmake --build $(BUILD) -j $(JOBS) --target qingping qingping-server > $(BUILD)/build-run.log 2>&1 || \
		{ tail -n 40 $(BUILD)/build-run.log; echo "make run: the build failed; see $(BUILD)/build-run.log" >&2; exit 1; }
	@scripts/run-game $(BUILD)

screenshots: build
	@scripts/screenshots $(BUILD)

bench:
	@scripts/install-deps bench
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BUILD)

# The tests run in parallel as `make test` runs them; any report fails its test.
tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_BUILD_CLIENT=OFF -DQP_BUILD_BENCH=OFF \
		$(CCACHE_LAUNCHER) -DCMAKE_C_FLAGS=-fsanitize=thread "-DCMAKE_CXX_FLAGS=-fsanitize=thread -Wno-tsan" > /dev/null
	@cmake --build build-tsan -j $(JOBS) --target core_tests net_tests server_tests bot_tests
	@cd build-tsan && TSAN_OPTIONS="second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) -E '^Scripts'

asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_BUILD_BENCH=OFF $(CCACHE_LAUNCHER) \
		"-DCMAKE_C_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer" \
		"-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer" > /dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
		ctest --output-on-failure -j $(JOBS)

fuzz:
	@scripts/install-deps fuzz
	@scripts/run-fuzzers

# Any finding fails the run: UBSan stops at the first report, LSan skips only the leaks listed in
# tests/sanitizers/lsan.supp (libraries outside the project). The discovery of the tests runs the
# programs at build time, hence the same settings for the build.
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
SANITIZE_ENV = QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CCACHE_LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQP_BUILD_SERVER=OFF -DQP_BUILD_BENCH=OFF \
		$(CCACHE_LAUNCHER) "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_C_FLAGS=$(SANITIZE_FLAGS)" \
		"-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" > /dev/null
	@$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest -L client --output-on-failure -j $(JOBS)

package:
	@scripts/install-deps package
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target qingping qingping-server qingping-bot qp_pictures
	@cd $(BUILD) && cpack -G DEB > cpack.log 2>&1 || { tail -n 40 cpack.log; exit 1; }
	@ls $(BUILD)/packages/*.deb
	@scripts/test-packages $(BUILD)/packages

clean:
	rm -rf $(BUILD) build-fuzz $(SANITIZE_BUILD) build-tsan build-asan
