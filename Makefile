# The two commands of the README: `make run` and `make test`. Both install what they need first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
WEB_BUILD ?= build-web
CMAKE_FLAGS ?=
RUN_ARGS ?=

.PHONY: deps build assets web serve test-browser run test test-gcc test-fast sanitized test-asan test-tsan fuzz fuzz-long soak bench bench-peer format format-check clean

deps:
	@scripts/install-deps.sh

# The main build: gcc (CXX counts on a folder's first configure only), warnings are errors.
# Configured on every build, so that a folder made before a change of these flags takes it up.
build: deps
	CXX=g++ cmake -S . -B $(BUILD) -DNOBBELO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

assets: build
	cmake --build $(BUILD) --target assets

# The app for WebAssembly (Debian's emscripten): headless under node, $(WEB_BUILD)/nobbelo runs as
# the native binary does, and the installable web app, the static site $(WEB_BUILD)/site/ with
# its pack (whose index the native app learns). Warnings are errors; ccache is used when there is one.
web: assets
	NATIVE_BUILD=$(BUILD) JOBS=$(JOBS) scripts/build-web.sh $(WEB_BUILD)

# The web app for a tablet on the same network: `make serve SERVE_BIND=0.0.0.0` (or this
# machine's address) to be reached from elsewhere; loopback by default.
SERVE_BIND ?= 127.0.0.1
SERVE_PORT ?= 8000
serve: web
	scripts/serve-web.py --bind $(SERVE_BIND) --port $(SERVE_PORT) $(WEB_BUILD)/site

# The web page's tests alone (label browser; `make test` runs them among the rest).
test-browser: assets web
	cd $(BUILD) && ../scripts/with-display.sh ctest --output-on-failure -j $(JOBS) -L browser

run: assets
	$(BUILD)/app/nobbelo $(RUN_ARGS)

# Everything CI runs: the format check, the gcc build's whole suite (the WebAssembly app's tests
# among them), the suite again under AddressSanitizer and UBSan, the threads' tests under
# ThreadSanitizer, the fuzzers.
test: format-check test-gcc test-asan test-tsan fuzz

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

# ThreadSanitizer over the tests whose work crosses threads: the picture decoder ahead of the
# window, the video decoder, the audio and video completions handed to the main thread, the script
# reader, and the sing-along in a window (the app with all of them at once, on the pack). A clang
# build of its own, of the two test binaries that hold those cases; scripts/tsan.supp names what
# it cannot see into. TSAN_ENGINE_CASES and TSAN_SDL_CASES are the cases (gtest filters).
TSAN_ENGINE_CASES ?= DecodeAhead.*:Audio.*:Video.*:StreamedScript.*
TSAN_SDL_CASES ?= SdlAudioTest.*:SdlVideoTest.*:MediaDecoderTest.*:MediaClockTest.*:RenderAhead.*:RenderVideo.*:*RenderTest.APictureUnderAnOpaqueCover*:FixedClock.*:SingWindowTest.*
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
$(TSAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DNOBBELO_WERROR=ON -DNOBBELO_BENCH=OFF \
	    -DNOBBELO_ASSETGEN=OFF -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
	    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread $(CMAKE_FLAGS)

test-tsan: assets $(TSAN_BUILD)/CMakeCache.txt
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target engine_tests sdl_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	    NOBBELO_TEST_ASSETS=$(CURDIR)/tests/fixtures ../scripts/with-display.sh sh -c \
	    'tests/engine_tests --gtest_filter="$(TSAN_ENGINE_CASES)" && tests/sdl/sdl_tests --gtest_filter="$(TSAN_SDL_CASES)"'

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
	scripts/with-display.sh bench/page_bench.js $(BUILD)/app/nobbelo $(WEB_BUILD)/site
	node bench/page_pictures_bench.js $(WEB_BUILD)
	node bench/webapp_bench.js $(WEB_BUILD)/site

# Our figures beside the peer engine's (Debian's love) on the same work, with their ratios: the
# busy scene of bench/busy_scene.json built by both, the app's start, memory and tap-to-sound (see
# bench/peer_compare.py). RUNS rounds, 5 by default.
bench-peer: assets
	bench/peer_compare.sh $(BUILD)

# clang-format over the tracked C++ files: format rewrites them, format-check fails on any that
# it would change.
format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

format-check: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(WEB_BUILD)

# The desktop package: build/nobbelo_<version>_<arch>.deb (CPack's DEB generator) with the
# binary, the pack, the launcher entry and icons, the metainfo and the man page.
.PHONY: package
package: assets
	cmake --build $(BUILD) --target package
