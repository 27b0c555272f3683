# The README's commands. `make run` installs and builds only what the program needs; `make test`
# adds the test tools and builds and runs everything (scripts/run-tests.sh).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

# What `make install` puts under $(DESTDIR)$(PREFIX), and so what `make uninstall` removes. The
# install test checks that this list and the CMake install rules agree.
INSTALLED_FILES = \
	bin/tessaron \
	share/applications/tessaron.desktop \
	share/icons/hicolor/scalable/apps/tessaron.svg \
	share/icons/hicolor/128x128/apps/tessaron.png

.PHONY: run test test-quick build deps deps-test install uninstall clean

deps:
	bash scripts/setup-deps.sh program

deps-test:
	bash scripts/setup-deps.sh test

# The program alone: no unit tests, no benchmark (they need the test packages and most of the
# compile time).
build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSARON_TESTS=OFF
	cmake --build build -j$(JOBS) --target tessaron

run: build
	./build/src/main/tessaron

test:
	bash scripts/run-tests.sh

# The Release build and its tests alone (headless GUI, Xvfb and install tests included): no
# sanitizer build, no Windows check, no fuzzing.
test-quick:
	bash scripts/run-tests.sh quick

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"
	@# Refresh the desktop's menu and icon caches, unless installing into a staging folder.
	@if [ -z "$(DESTDIR)" ]; then \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications" || true; \
	  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$(PREFIX)/share/icons/hicolor" || true; \
	fi

uninstall:
	rm -f $(addprefix "$(DESTDIR)$(PREFIX)"/,$(INSTALLED_FILES))

clean:
	rm -rf build build-asan build-fuzz
