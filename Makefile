# Thin wrapper around CMake and CTest; see README.md.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run fuzz clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The program keeps its files in ./data of the directory it starts in: here the repository
# root.
run: build
	$(BUILD_DIR)/omek

# libFuzzer targets, built with clang in a build directory of their own.
fuzz: deps
	CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DOMEK_FUZZ=ON -DOMEK_BUILD_UI=OFF -DOMEK_BUILD_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-fuzz
