# Pixtrel: build and test entry points.  See README.md.
.PHONY: all setup native native-asan win32 check check-native check-asan check-dll-files check-win32 check-align clean

all: native win32

setup:
	@sh tools/setup.sh

native:
	@echo "== native build (build/native)"
	@cmake --preset native >/dev/null
	@cmake --build --preset native

native-asan:
	@echo "== native build with AddressSanitizer and UBSan (build/native-asan)"
	@cmake --preset native-asan >/dev/null
	@cmake --build --preset native-asan

win32:
	@echo "== 32-bit Windows DLL (build/win32/pixtrel.dll)"
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32

# On a machine that runs no 32-bit programs (tools/runs-32bit.sh;
# PIXTREL_NO_32BIT=1 takes that path anywhere) the Win32 tests cannot run:
# everything else does, and the last line names each Win32 test not run.
check: setup
	@$(MAKE) --no-print-directory check-native check-asan check-dll-files check-win32 check-align check-fuzz check-dist
	@if not_run=$$(sh tools/win32-not-run.sh); then echo "== all tests passed"; \
	 else echo "== every test this machine can run passed; the Win32 tests under Wine did not run:"; echo "$$not_run"; fi

check-native: native
	@echo "== native tests"
	@ctest --preset native

check-asan: native-asan
	@echo "== native tests under AddressSanitizer and UBSan"
	@ctest --preset native-asan

# The Win32 build's binaries read from their files by a native program
# (export and import tables, version resources): runs on every machine.
check-dll-files: native win32
	@echo "== the Win32 build's DLLs and programs read from their files (native)"
	@PIXTREL_WIN32_BUILD=build/win32 build/native/dll_file_tests

# The native replay tool verifies the traces the Win32 tests record.
check-win32: native win32
	@echo "== Win32 tests under Wine"
	@sh tools/run-win32-tests.sh

# The release's DLLs in build/win32 scanned for SSE stack operands that a
# 4-byte aligned host would fault on (../shared/tools/stack-align-scan, beside
# the repository; skipped with a note where it is missing): tools/check-align.sh.
check-align: win32
	@echo "== stack alignment scan of the DLLs (build/win32)"
	@sh tools/check-align.sh

clean:
	rm -rf build

# Benchmarks of the native build (Google Benchmark); each runs five times,
# interleaved with the others so that a slow spell of the machine spreads over
# all of them, and the medians are reported.  Other arguments:
# make bench BENCH_ARGS="...".
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
              --benchmark_report_aggregates_only=true
.PHONY: bench
bench: native
	@echo "== benchmarks (build/native/pixtrel_bench)"
	@build/native/pixtrel_bench $(BENCH_ARGS)

# libFuzzer targets under AddressSanitizer and UBSan (clang, build/fuzz):
# `make fuzz` runs each for FUZZ_SECONDS, `make check-fuzz` for 60 s.
.PHONY: fuzz-build fuzz check-fuzz
FUZZ_SECONDS ?= 300

fuzz-build:
	@echo "== fuzz targets (build/fuzz)"
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz

fuzz: fuzz-build
	@sh fuzz/run.sh $(FUZZ_SECONDS)

check-fuzz: fuzz-build
	@sh fuzz/run.sh 60

# The demo host under Wine: installs what is missing, builds the DLL and
# pixtrel-demo.exe (build/win32), then shows the scenes in a window, or
# headless on a virtual display with screenshots in out/demo (tools/demo.sh).
.PHONY: demo
demo:
	@echo "== demo: checking the packages it needs (tools/setup.sh)"
	@sh tools/setup.sh
	@sh tools/demo.sh --check
	@echo "== demo: building pixtrel.dll and pixtrel-demo.exe (build/win32)"
	@cmake --preset win32 >/dev/null || { echo "demo: configuring build/win32 failed (see above)" >&2; exit 1; }
	@cmake --build --preset win32 || { echo "demo: building build/win32 failed (see above)" >&2; exit 1; }
	@echo "== demo: running it under Wine"
	@sh tools/demo.sh

# The release: dist/pixtrel-<version>-win32.zip, built from HEAD in a fresh
# directory (build/dist) by tools/dist.py.  check-dist builds it twice from
# HEAD in two temporary directories and proves the two byte-identical, and
# checks the zip's contents and checksums (tools/check-dist.py).
.PHONY: dist check-dist
dist: setup
	@echo "== release zip (dist/)"
	@python3 tools/dist.py

check-dist:
	@echo "== release zip: two builds from HEAD, byte for byte"
	@python3 tools/check-dist.py

# The golden traces (tests/golden): recorded again when a picture changes on
# purpose, by the debug DLL under Wine driven by the demo (tools/record-golden.sh).
.PHONY: golden
golden: win32
	@echo "== golden traces (tests/golden)"
	@sh tools/record-golden.sh
