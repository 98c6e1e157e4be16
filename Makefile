# make run   - set up, build and start the game (local server + client)
# make test  - set up, build and run every test
# make screenshots - pictures of the client's windows in BUILD/screenshots/
# make tsan  - ThreadSanitizer over the core, net, server and bot tests (in build-tsan/)
# make asan  - AddressSanitizer and UBSan over the whole suite (in build-asan/)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench fuzz screenshots tsan asan clean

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

bench: build
	@scripts/run-benchmarks $(BUILD)

# The tests run in parallel as `make test` runs them; any report fails its test.
tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_BUILD_CLIENT=OFF -DQP_BUILD_BENCH=OFF \
		-DCMAKE_C_FLAGS=-fsanitize=thread "-DCMAKE_CXX_FLAGS=-fsanitize=thread -Wno-tsan" > /dev/null
	@cmake --build build-tsan -j $(JOBS) --target core_tests net_tests server_tests bot_tests
	@cd build-tsan && TSAN_OPTIONS="second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) -E '^Scripts'

asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_BUILD_BENCH=OFF \
		"-DCMAKE_C_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer" \
		"-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer" > /dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
		ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@scripts/run-fuzzers

clean:
	rm -rf $(BUILD) build-fuzz build-tsan build-asan
