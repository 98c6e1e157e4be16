# make run   - set up, build and start the game (local server + client)
# make test  - set up, build and run every test
# make screenshots - pictures of the client's windows in BUILD/screenshots/
# make bench - build and run the benchmarks
# make fuzz  - build the libFuzzer targets (clang) in build-fuzz/ and run each for a while
# make package - Debian packages of the client, the server and the bot in BUILD/packages/,
#                then installed into a scratch folder and started (scripts/test-packages)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench fuzz package screenshots clean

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

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BUILD)

fuzz: deps
	@scripts/run-fuzzers

package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target qingping qingping-server qingping-bot qp_pictures
	@cd $(BUILD) && cpack -G DEB > cpack.log 2>&1 || { tail -n 40 cpack.log; exit 1; }
	@ls $(BUILD)/packages/*.deb
	@scripts/test-packages $(BUILD)/packages

clean:
	rm -rf $(BUILD) build-fuzz
