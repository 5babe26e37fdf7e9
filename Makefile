# Thin wrapper: each target installs what is missing, configures, builds and runs.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test screenshot deps-build deps-test deps-screenshot configure clean

run: deps-build configure
	cmake --build $(BUILD_DIR)
	$(BUILD_DIR)/src/Quillmark

test: deps-test configure
	cmake --build $(BUILD_DIR)
	ctest --test-dir $(BUILD_DIR) --output-on-failure

screenshot: deps-screenshot configure
	cmake --build $(BUILD_DIR)
	bash scripts/screenshot.sh --enlarged

deps-build:
	@bash scripts/install-deps.sh build

deps-test:
	@bash scripts/install-deps.sh test

deps-screenshot:
	@bash scripts/install-deps.sh screenshot

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

clean:
	rm -rf $(BUILD_DIR)
