# The two commands of the README, plus the build steps they share.
#   make demo   set up, build and play the demo book (a window, or headless into demo-out/)
#   make test   set up, build and run every test (unit, scenario, a bounded fuzz run)
JOBS ?= $(shell nproc)
PRESET ?= dev
BUILD := build/$(PRESET)
FUZZ_SECONDS ?= 20

.PHONY: demo scenarios test setup build asan tsan bench fuzz fuzz-build clean

setup:
	@scripts/setup

# The player, the tools and the test executables; benchmarks and fuzzers have targets of their own.
build: setup
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The demo book. Where there is a display, in a window (close it or press Escape to stop): the
# webcam when there is one, pointed at the printed book (lumipage book print), else a virtual
# phone that visits every page and rests on each item in turn (content/demo/camera/tour.json).
# Without a display, that tour headless into demo-out/ (PNGs, run.mp4, report.json) and a summary,
# with a demo parent signed in so the child's finished steps are recorded.
DEMO_TOUR := --camera virtual:content/demo/camera/tour.json
# The demo plays the book itself: the tour cannot click through the splash and the menu.
DEMO_START := --scene AR
demo: build
	@if [ -n "$${DISPLAY}$${WAYLAND_DISPLAY}" ]; then \
	  if [ -e /dev/video0 ]; then camera="--camera webcam"; else camera="$(DEMO_TOUR)"; fi; \
	  $(BUILD)/lumipage run content/demo $(DEMO_START) $$camera; \
	else \
	  echo "demo: no display; playing the 122 s tour headless into demo-out/"; \
	  $(BUILD)/lumipage run content/demo $(DEMO_START) $(DEMO_TOUR) --headless --seconds 122 --every 30 --out demo-out --demo-parent; \
	fi

# The demo's scenarios: each step played headless and checked, with its trace.
DEMO_SCENARIOS := demo.json ar_pages.json ar_media.json ar_hand_off.json ar_camera.json ar_tour.json accounts.json shell.json
scenarios: build
	$(BUILD)/lumipage sim $(DEMO_SCENARIOS:%=content/demo/scenarios/%)

# The fuzzers need a build of their own (address sanitizer and coverage instrumentation), which
# makes only the fuzz executables and the layers they load. They are built before the tests run
# and run after them (quiet unless they find something), so the test summary stays last.
test: build fuzz-build
	ctest --preset $(PRESET) -j $(JOBS)
	@scripts/run-fuzzers build/fuzz/fuzz $(FUZZ_SECONDS) $(JOBS)

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Threaded code under ThreadSanitizer.
tsan: setup
	@cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

fuzz-build: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	@scripts/run-fuzzers build/fuzz/fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build
