# make test  : install what is missing, configure, build, run every test
# make demo  : build the program and its tools, make demo-data/ and start the program there
# make demo-server : the same on a private PostgreSQL cluster under demo-server/
# make install     : build the programs and install them under PREFIX (/usr/local)
# make package     : build the Debian package pyx32_*.deb in PACKAGE_DIR (build-package/)
BUILD ?= build
JOBS  ?= $(shell nproc)
# Optimised without debug information: with it every object and test
# executable is several times larger, more than a small CI disk holds.
# A debug build: make test BUILD_TYPE=RelWithDebInfo
BUILD_TYPE ?= Release

# What make demo runs: the program, the data-directory tools and the
# text-mode console the README offers.
DEMO_TARGETS = PYX32 pyxsetup pyxgen pyxmove pyxterm

PREFIX ?= /usr/local
# The package is packed from the build tree: make package compiles only the
# programs there (none at all after make test) and cpack builds nothing more,
# as the install rules do not wait for the tests.
PACKAGE_DIR ?= build-package

.PHONY: deps configure build build-demo test demo demo-server bench install package clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the demo starts; the tests and benchmarks are built by make test.
build-demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)

test: build
	bash scripts/test.sh $(BUILD) $(JOBS)

demo: build-demo
	bash scripts/demo.sh $(BUILD)

demo-server: build-demo
	bash scripts/demo-server.sh $(BUILD)

bench: build
	bash scripts/bench.sh $(BUILD)

install: build-demo
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build-demo
	rm -f $(PACKAGE_DIR)/pyx32_*.deb
	cpack -G DEB -B $(PACKAGE_DIR) --config $(BUILD)/CPackConfig.cmake
	@ls $(PACKAGE_DIR)/pyx32_*.deb

clean:
	rm -rf $(BUILD) $(PACKAGE_DIR)
