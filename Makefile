# The two commands of the README: `make run` and `make test`. Both install what they need first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=
RUN_ARGS ?=

.PHONY: deps build assets run test test-fast test-asan bench format clean

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

assets: build
	cmake --build $(BUILD) --target assets

run: assets
	$(BUILD)/app/nobbelo $(RUN_ARGS)

# Everything CI runs: the suite, then the suite again under AddressSanitizer and UBSan.
test: test-fast test-asan

test-fast: assets
	cd $(BUILD) && ../scripts/with-display.sh ctest --output-on-failure -j $(JOBS)

test-asan: deps assets
	cmake -S . -B $(ASAN_BUILD) -DNOBBELO_SANITIZE=ON -DNOBBELO_BENCH=OFF -DNOBBELO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ../scripts/with-display.sh ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/engine_bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
