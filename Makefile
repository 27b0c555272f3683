# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: run test build deps clean

deps:
	bash scripts/setup-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j$(JOBS)

run: build
	./build/src/main/tessaron

test:
	bash scripts/run-tests.sh

clean:
	rm -rf build build-asan build-fuzz
