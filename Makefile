# Thin wrapper: each target installs what is missing, configures, builds and runs.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_BUILD_DIR ?= build-asan
BENCH_BUILD_DIR ?= build-bench
FUZZ_BUILD_DIR ?= build-fuzz
PACKAGE_BUILD_DIR ?= build-package
WINDOWS_BUILD_DIR ?= build-windows
FUZZ_SECONDS ?= 60
FUZZ_CORPUS ?= $(FUZZ_BUILD_DIR)/corpus
FUZZ_FLAGS ?=
# The fuzzer writes one unit file per input: a memory file system makes that fifteen times faster.
FUZZ_TMPDIR ?= $(shell test -w /dev/shm && echo /dev/shm || echo /tmp)

# Leak checking stays on, the window tests included: on the offscreen platform neither Qt nor
# the system libraries leave anything that needs suppressing.
# Tests run side by side, one per core; those that share a resource say so (RESOURCE_LOCK).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: run test test-plain test-sanitized bench fuzz screenshot package deps-build deps-test \
	deps-screenshot configure clean windows windows-test windows-package

run: deps-build configure
	cmake --build $(BUILD_DIR)
	$(BUILD_DIR)/bin/Quillmark

# Every test once: the programs as built for use (the command line's tests, the code guard
# against Free Pascal, install, package and the installed window), then the unit tests of the
# core, the locale and the window under the sanitizers, then the Windows build under Wine where
# Wine is. No target is built twice with the same purpose.
test: test-plain
	@$(MAKE) --no-print-directory test-sanitized
	@if command -v wine >/dev/null 2>&1; then $(MAKE) --no-print-directory windows-test; \
	else echo "make test: no Wine here, the Windows build is not tested"; fi

test-plain: deps-test configure
	cmake -S . -B $(BUILD_DIR) -DQUILLMARK_BUILD_UNIT_TESTS=OFF
	cmake --build $(BUILD_DIR)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The suite under AddressSanitizer and UBSan, in its own build folder, unit tests included:
# line tables are all the sanitizers' reports need, and the install and package tests, which
# check what is installed rather than how the code runs, are left out.
test-sanitized: deps-test
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_SANITIZE=ON \
		-DCMAKE_CXX_FLAGS_DEBUG=-g1
	cmake --build $(ASAN_BUILD_DIR)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD_DIR) --output-on-failure -j $(JOBS)

bench:
	@bash scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DQUILLMARK_BUILD_BENCH=ON -DQUILLMARK_BUILD_TESTS=OFF -DQUILLMARK_BUILD_UI=ON \
		-DQUILLMARK_BUILD_CLI=ON
	cmake --build $(BENCH_BUILD_DIR)
	@bash scripts/bench.sh $(BENCH_BUILD_DIR)

# Runs the unit fuzzer for FUZZ_SECONDS, seeded with the fixture units; findings land in
# $(FUZZ_BUILD_DIR)/findings. Extra libFuzzer options go in FUZZ_FLAGS; with the environment
# variable QUILLMARK_FUZZ_ONE_SAVE=1 it leaves out the check of a second save.
fuzz:
	@bash scripts/install-deps.sh build fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_BUILD_FUZZ=ON \
		-DQUILLMARK_BUILD_UI=OFF -DQUILLMARK_BUILD_CLI=OFF -DQUILLMARK_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD_DIR)
	mkdir -p $(FUZZ_CORPUS) $(FUZZ_BUILD_DIR)/findings
	TMPDIR=$(FUZZ_TMPDIR) $(FUZZ_BUILD_DIR)/fuzz/fuzz_unit -max_total_time=$(FUZZ_SECONDS) \
		-dict=fuzz/unit.dict -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD_DIR)/findings/ \
		$(FUZZ_FLAGS) $(FUZZ_CORPUS) tests/data

screenshot: deps-screenshot configure
	cmake --build $(BUILD_DIR)
	bash scripts/screenshot.sh --enlarged

# The Debian package, built for /usr with the hardening flags Debian's own builds use, into
# $(PACKAGE_BUILD_DIR)/quillmark_<version>-1_<arch>.deb.
package:
	@bash scripts/install-deps.sh build package
	CXXFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS) \
		$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)" \
	LDFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_INSTALL_PREFIX=/usr -DQUILLMARK_BUILD_TESTS=OFF
	cmake --build $(PACKAGE_BUILD_DIR)
	cd $(PACKAGE_BUILD_DIR) && cpack
	@ls $(PACKAGE_BUILD_DIR)/*.deb

# The core, quillmark-cli.exe, the Win32 window Quillmark.exe and their tests cross-built for
# Windows with MinGW-w64, statically linked. The Qt window is not among them (Debian has no Qt
# for Windows): Quillmark.exe is the same window model on Win32's own controls.
windows:
	@bash scripts/install-deps.sh windows
	cmake -S . -B $(WINDOWS_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
		-DQUILLMARK_BUILD_UI=OFF -DQUILLMARK_BUILD_CLI=ON -DQUILLMARK_BUILD_WIN32_WINDOW=ON
	cmake --build $(WINDOWS_BUILD_DIR)

# The zip of Quillmark.exe and quillmark-cli.exe with the manual as text, in $(WINDOWS_BUILD_DIR).
windows-package: windows
	cd $(WINDOWS_BUILD_DIR) && cpack
	@ls $(WINDOWS_BUILD_DIR)/*.zip

# The Windows tests under Wine, in a Wine prefix of the build folder's own, without a display
# (and without Wine's offer to install Mono and Gecko, which no test needs).
windows-test: windows
	mkdir -p $(WINDOWS_BUILD_DIR)/wine-prefix
	env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=$(abspath $(WINDOWS_BUILD_DIR))/wine-prefix \
		WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
		ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure

deps-build:
	@bash scripts/install-deps.sh build

deps-test:
	@bash scripts/install-deps.sh test

deps-screenshot:
	@bash scripts/install-deps.sh screenshot

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(BENCH_BUILD_DIR) $(FUZZ_BUILD_DIR) \
		$(PACKAGE_BUILD_DIR) $(WINDOWS_BUILD_DIR)
