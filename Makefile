# Moriva: the two commands of a fresh Debian machine are `make run` and `make test`.
# Both install what is missing (scripts/deps.sh), configure, build and go on.

BUILD ?= build
GENERATOR := Ninja
CMAKE_ARGS ?=
# The compiler cache serves every clone of the project on this machine alike.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all deps configure build test run package bench fuzz clean

all: build

deps:
	@scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORIVA_WERROR=ON $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

# The whole suite. With CI=true also a sanitizer build of it and the fuzz targets.
test: build
	@scripts/test.sh $(BUILD)

run: build
	@scripts/run.sh $(BUILD)

# The Debian package: $(BUILD)/moriva_<version>_<arch>.deb (CPack).
package: build
	@cd $(BUILD) && cpack -G DEB

bench: configure
	@scripts/deps.sh bench
	@cmake --build $(BUILD)
	@scripts/bench.sh $(BUILD)

# FUZZ_SECONDS per target (default 30).
fuzz: deps
	@scripts/fuzz.sh $${FUZZ_SECONDS:-30}

clean:
	rm -rf $(BUILD) build-asan build-fuzz
