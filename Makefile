# Thin wrapper: each target installs what is missing, configures, builds and runs.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test deps-build deps-test configure clean

run: deps-build configure
	cmake --build $(BUILD_DIR)
	@echo "Quillmark's window is not built yet: only the core library exists so far."

test: deps-test configure
	cmake --build $(BUILD_DIR)
	ctest --test-dir $(BUILD_DIR) --output-on-failure

deps-build:
	@bash scripts/install-deps.sh build

deps-test:
	@bash scripts/install-deps.sh test

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

clean:
	rm -rf $(BUILD_DIR)
