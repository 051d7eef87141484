# The two commands of the README: `make run` and `make test`. Both install what they need first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
CMAKE_FLAGS ?=
RUN_ARGS ?=

.PHONY: deps build assets web run test test-gcc test-fast sanitized test-asan fuzz fuzz-long soak bench bench-peer format format-check clean

deps:
	@scripts/install-deps.sh

# The main build: gcc (CXX counts on a folder's first configure only), warnings are errors.
# Configured on every build, so that a folder made before a change of these flags takes it up.
build: deps
	CXX=g++ cmake -S . -B $(BUILD) -DNOBBELO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

assets: build
	cmake --build $(BUILD) --target assets

# The app for WebAssembly (Debian's emscripten), headless under node: $(WEB_BUILD)/nobbelo runs as
# the native binary does. Warnings are errors; ccache is used when there is one.
web: deps
	JOBS=$(JOBS) scripts/build-web.sh $(WEB_BUILD)

run: assets
	$(BUILD)/app/nobbelo $(RUN_ARGS)

# Everything CI runs: the format check, the gcc build's whole suite (the WebAssembly app's tests
# among them), the suite again under AddressSanitizer and UBSan, the fuzzers.
test: format-check test-gcc test-asan fuzz

test-gcc: assets web
	cd $(BUILD) && ../scripts/with-display.sh ctest --output-on-failure -j $(JOBS)

# The same without the cases labelled slow (a few seconds or more each): for the edit-test loop.
test-fast: assets
	cd $(BUILD) && ../scripts/with-display.sh ctest --output-on-failure -j $(JOBS) -LE slow

# One clang build serves the sanitizer pass and the fuzz targets (everything in it is built with
# ASan + UBSan and coverage for libFuzzer); warnings are errors there too. The asset generator is
# left out: the first pass built and checked it, and the pack is shared.
$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DNOBBELO_FUZZ=ON -DNOBBELO_WERROR=ON \
	    -DNOBBELO_BENCH=OFF -DNOBBELO_ASSETGEN=OFF $(CMAKE_FLAGS)

sanitized: deps assets $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The leak checker does not follow __tls_get_addr (intercept_tls_get_addr=0): with the platform
# module loaded by dlopen, clang 14's checker read a stale dynamic-TLS entry at exit now and then and
# crashed in its own tracer ("Tracer caught signal 11") after a test had passed. Heap blocks held only
# through a dlopen'd library's thread-local variables are then not seen as reachable.
ASAN_TEST_OPTIONS = detect_leaks=1:intercept_tls_get_addr=0
KEEP_LOADED = $(ASAN_BUILD)/keep_libraries_loaded.so
$(KEEP_LOADED): scripts/keep_libraries_loaded.c $(ASAN_BUILD)/CMakeCache.txt
	cc -shared -fPIC -O2 -o $@ $<
test-asan: sanitized $(KEEP_LOADED)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	    LD_PRELOAD=$(abspath $(KEEP_LOADED)) ../scripts/with-display.sh ctest --output-on-failure -j $(JOBS)

# Each fuzz target runs briefly on its seed corpus (fuzz/corpus/<name>/, if any); fuzz-long gives
# each FUZZ_LONG_SECONDS (ten minutes) instead.
FUZZ_SECONDS ?= 20
FUZZ_LONG_SECONDS ?= 600
fuzz: sanitized
	@for f in $(ASAN_BUILD)/fuzz/*_fuzz; do \
	    [ -x "$$f" ] || continue; name=$$(basename $$f); mkdir -p $(ASAN_BUILD)/corpus/$$name; \
	    seeds=$$( [ -d fuzz/corpus/$$name ] && echo fuzz/corpus/$$name ); \
	    if $$f -max_total_time=$(FUZZ_SECONDS) $(ASAN_BUILD)/corpus/$$name $$seeds > $(ASAN_BUILD)/$$name.log 2>&1; \
	    then echo "fuzz $$name: $$(grep -o 'Done [0-9]* runs' $(ASAN_BUILD)/$$name.log), no crash"; \
	    else cat $(ASAN_BUILD)/$$name.log; exit 1; fi; \
	done

fuzz-long:
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_LONG_SECONDS)

# The long robustness run, not part of `make test` (CI keeps the short toddler tests): a toddler
# over every screen, 10^6 events in the sanitizer build and 10 hours of app time in the main one,
# its memory watched (scripts/soak.sh; SOAK_EVENTS, SOAK_SEEDS, SOAK_HOURS and SOAK_RSS_SEED change
# the figures).
soak: assets $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target nobbelo
	BUILD=$(BUILD) ASAN_BUILD=$(ASAN_BUILD) ASAN_TEST_OPTIONS=$(ASAN_TEST_OPTIONS) scripts/soak.sh

# The README's pictures: the tour in a real window (a virtual one when there is no display) on the
# fixed clock, so that a busy machine takes the same pictures; each
# screen the README shows scaled to half size into docs/screenshots/.
.PHONY: screenshots
screenshots: assets
	rm -rf $(BUILD)/screenshots
	SDL_AUDIODRIVER=dummy scripts/with-display.sh $(BUILD)/app/nobbelo --fixed-clock --window 1136x640 --language all \
	    --seed 7 --script tests/e2e/tour.txt --screenshot-dir $(BUILD)/screenshots \
	    --documents $(BUILD)/screenshots/documents > $(BUILD)/screenshots.log 2>&1 \
	    || { tail -n 20 $(BUILD)/screenshots.log; exit 1; }
	@mkdir -p docs/screenshots
	@for name in 01-language 02-splash 03-home 04-carousel 05-carousel-flicked 06-game-select 07-shapes \
	        09-sing-along 10-memory 11-jigsaw; do \
	    ffmpeg -loglevel error -y -i $(BUILD)/screenshots/$$name.png -vf scale=568:320:flags=area -pred mixed \
	        docs/screenshots/$$name.png || exit 1; \
	    echo "docs/screenshots/$$name.png"; \
	done

# Every benchmark of bench/, each with a display (a virtual one when there is none) for those that
# draw in a window, after the pack that some of them play.
bench: assets web
	@for b in $(BUILD)/bench/*_bench; do \
	    echo "Running $$b"; scripts/with-display.sh $$b || exit 1; \
	done
	bench/web_bench.sh $(BUILD)/app/nobbelo $(WEB_BUILD)

# Our figures beside the peer engine's on the same work, in one run, with their ratios (see
# bench/peer_compare.sh). PEER_DIR: the folder of the peer's reference scenes and run-peer.sh.
PEER_DIR ?= ../shared/peer
bench-peer: assets
	bench/peer_compare.sh $(BUILD) $(PEER_DIR)

# clang-format over the tracked C++ files: format rewrites them, format-check fails on any that
# it would change.
format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

format-check: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)

# The desktop package: build/nobbelo_<version>_<arch>.deb (CPack's DEB generator) with the
# binary, the pack, the launcher entry and icons, the metainfo and the man page.
.PHONY: package
package: assets
	cmake --build $(BUILD) --target package
