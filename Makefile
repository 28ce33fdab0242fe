# make run   - install packages, build, write the sample data and start the game
# make test  - install packages, build, run every test (under xvfb-run without a display),
#              the unit tests again in a sanitizer build (one process, leaks reported), and
#              each fuzz target briefly with memory limits
# make bench - build and run the benchmarks

JOBS ?= $(shell nproc)
BUILD ?= build
# One sanitizer build (clang, AddressSanitizer and UBSan, fuzzer coverage) serves both the fuzz
# targets and the sanitizer run of the unit tests.
ASAN_BUILD ?= build-fuzz
CMAKE_FLAGS ?=
# The test run builds with warnings as errors, with both compilers; `make build` and `make run`
# leave the setting as the build directory has it (off in a fresh one).
SAN_CONFIGURE = CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DSKELVANE_FUZZ=ON -DSKELVANE_WERROR=ON $(CMAKE_FLAGS) >/dev/null
FUZZ_TARGETS := $(basename $(notdir $(wildcard tests/fuzz/*.cpp)))

XRUN := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

.PHONY: deps build run test test-main test-asan test-fuzz bench fuzz clean

deps:
	@scripts/deps

build: deps
	cmake -S . -B $(BUILD) $(WERROR_FLAG) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./skelvane $(ARGS)

test: test-fuzz test-asan test-main

test-main: WERROR_FLAG = -DSKELVANE_WERROR=ON
test-main: build
	cd $(BUILD) && $(XRUN) ctest --output-on-failure -j $(JOBS)

# The sanitizer run, four processes side by side: every unit test in their order; the unit tests
# shuffled and run twice in one process (--gtest_repeat=2, each pass in a new order), so that a
# test relying on what another left behind, or on what its own first pass left, shows; the pixel
# tests shuffled and twice in the same way, on an X server of their own (tests/with_xvfb.sh); and
# the real program of the same build playing a level. Leaks are reported, apart from those of the
# third-party libraries listed in tests/lsan.supp. Each run shuffles with a new seed (from the
# time) and prints it; `make test-asan SHUFFLE_SEED=<n>` repeats that order.
SHUFFLE_SEED := $(shell echo $$(( $$(date +%s) % 99999 + 1 )))
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
SAN_SHUFFLED := --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=$(SHUFFLE_SEED)

# The program's scenario (tests/e2e/close_mid_level.sh) plays a level and closes it by its window:
# it passes only when the program's own leak check and the sanitizers found nothing by its end (a
# report changes its exit status).
SAN_E2E_LOG := $(ASAN_BUILD)/e2e-sanitized.log

test-asan: deps
	$(SAN_CONFIGURE)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests pixel_tests skelvane xclose datas
	@echo "unit and pixel tests shuffled with seed $(SHUFFLE_SEED) (repeat: make test-asan SHUFFLE_SEED=$(SHUFFLE_SEED))"
	$(ASAN_ENV) tests/with_xvfb.sh bash tests/e2e/close_mid_level.sh $(CURDIR)/$(ASAN_BUILD)/bin \
	  >$(SAN_E2E_LOG) 2>&1 & e2e=$$!; \
	cd $(ASAN_BUILD) && \
	{ $(ASAN_ENV) ./unit_tests --gtest_brief=1 >unit-ordered.log 2>&1 & ordered=$$!; } && \
	{ $(ASAN_ENV) ./unit_tests --gtest_brief=1 $(SAN_SHUFFLED) >unit-shuffled.log 2>&1 & shuffled=$$!; } && \
	{ $(ASAN_ENV) $(CURDIR)/tests/with_xvfb.sh ./pixel_tests --gtest_brief=1 $(SAN_SHUFFLED) \
	    >pixel-shuffled.log 2>&1 & pixel=$$!; } && \
	status=0; \
	for run in unit-ordered:$$ordered unit-shuffled:$$shuffled pixel-shuffled:$$pixel; do \
	  name=$${run%%:*}; \
	  if wait $${run##*:}; then echo "$$name tests:"; tail -n 3 $$name.log; \
	  else cat $$name.log; echo "$$name tests FAILED (seed $(SHUFFLE_SEED))"; status=1; fi; \
	done; \
	if wait $$e2e; then echo "the program under the sanitizers: close_mid_level passed"; \
	else cat $(CURDIR)/$(SAN_E2E_LOG); echo "the program under the sanitizers: close_mid_level FAILED"; status=1; fi; \
	exit $$status

bench: build
	scripts/bench $(BUILD)

FUZZ_SECONDS ?= 10

fuzz: deps
	$(SAN_CONFIGURE)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	scripts/fuzz $(ASAN_BUILD) $(FUZZ_SECONDS)

test-fuzz: fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-asan
