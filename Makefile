# make test  : install what is missing, configure, build, run every test
# make demo  : build the program and its tools, make demo-data/ and start the program there
# make demo-server : the same on a private PostgreSQL cluster under demo-server/
BUILD ?= build
JOBS  ?= $(shell nproc)
# Optimised without debug information: with it every object and test
# executable is several times larger, more than a small CI disk holds.
# A debug build: make test BUILD_TYPE=RelWithDebInfo
BUILD_TYPE ?= Release

# What make demo runs: the program, the data-directory tools and the
# text-mode console the README offers.
DEMO_TARGETS = PYX32 pyxsetup pyxgen pyxmove pyxterm

.PHONY: deps configure build build-demo test demo demo-server bench clean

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

clean:
	rm -rf $(BUILD)
