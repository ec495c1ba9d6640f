# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
# make run       install what is missing, build, start Ticora
# make test      install what is missing, build, run every test headless, then the same unit
#                tests under AddressSanitizer and UBSan, then clang-tidy, clang-format and
#                pyflakes, then reuse and lintian on the Debian package, then the same on
#                Debian 13
# make install   build for release and install (PREFIX, default /usr/local; DESTDIR honoured)
# make deb       build the Debian package ticora_<version>_<arch>.deb in $(DEB_BUILD)
# make package   check the licensing with reuse, build the source and binary packages in
#                $(DEB_BUILD) and check them with lintian (a stage of make test)
# make debian13  the build, the unit tests, the package and the window's end-to-end test on
#                Debian 13 (trixie), in a tree of it made with debootstrap (a stage of make test)
# make bench     build for release and measure Ticora beside GNOME Clocks and Alarm Clock,
#                results in bench/RESULTS.md (QUICK=1: short runs, results in build-bench/)
# make soak      build for release and leave Ticora running: an hour of alerts and a simulated
#                week, results in bench/SOAK.md (QUICK=1: minutes, results in build-soak/)
BUILD ?= build
BUILD_TYPE ?= Debug
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
DEB_BUILD ?= build-deb
DEBIAN13_BUILD ?= build-debian13
PREFIX ?= /usr/local

# Report every sanitizer finding with its stack, and stop at the first one.
SANITIZER_ENV = ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all build run test tests sanitizers tidy format pyflakes package debian13 release install \
        deb bench bench-against soak clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD)

# Only what it starts: the program, its player and its decoder.
run:
	@scripts/install-deps.sh run
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD) --target ticora
	@scripts/run.sh $(BUILD)/ticora

test:
	@scripts/install-deps.sh test
	@MAKE="$(MAKE)" scripts/check.sh tests sanitizers tidy format pyflakes package \
	    debian13

# The stages of make test, each runnable on its own.
tests: build
	ctest --test-dir $(BUILD) --output-on-failure

sanitizers:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTICORA_SANITIZE=ON
	cmake --build $(ASAN_BUILD)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) -L unit --no-tests=error --output-on-failure

tidy: build
	scripts/lint.sh tidy $(BUILD)

format:
	scripts/lint.sh format

pyflakes:
	scripts/lint.sh python

# Every lintian finding fails it, down to the pedantic ones: each is fixed or overridden with
# the reason (debian/source/lintian-overrides, debian/ticora.lintian-overrides), or, where the
# lintian of an older Debian release asks the opposite of unstable's, waived on that release
# with the reason (scripts/lint.sh).
package:
	reuse lint
	scripts/debian-package.sh full $(DEB_BUILD)
	scripts/lint.sh debian $(DEB_BUILD)/*.changes

debian13:
	scripts/on-debian.sh trixie $(DEBIAN13_BUILD)

release:
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(RELEASE_BUILD)

install:
	@scripts/install-deps.sh run
	@$(MAKE) --no-print-directory release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)" --strip

deb:
	@scripts/install-deps.sh deb
	scripts/debian-package.sh binary $(DEB_BUILD)

bench:
	@bench/run.sh $(if $(QUICK),--quick)

# The alert's latency beside an earlier revision's, both built for release: REV=<revision>.
bench-against:
	@test -n "$(REV)" || { echo "usage: make bench-against REV=<revision>" >&2; exit 2; }
	@scripts/install-deps.sh test
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-bench -j 2
	PYTHONPATH=tests /usr/bin/python3 bench/side_by_side.py --binary build-bench/ticora \
	    --against "$(REV)" --work build-side

soak:
	@scripts/install-deps.sh test
	cmake -S . -B build-soak -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-soak
	PYTHONPATH=tests /usr/bin/python3 bench/soak.py --binary build-soak/ticora \
	    $(if $(QUICK),--minutes 2 --days 2 --rate 1000 --out build-soak/SOAK-quick.md,--out bench/SOAK.md)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(DEB_BUILD) $(DEBIAN13_BUILD) build-soak build-side
