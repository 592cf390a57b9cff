# Two commands for a fresh machine: `make demo` and `make test`.
.PHONY: demo test deps build-release bench bench-export bench-brep clean

DESIGN ?= demo
OUT ?= out

deps:
	@./scripts/install-deps.sh

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release

demo: build-release
	@mkdir -p $(OUT)
	./build/release/bin/stepexport $(DESIGN) $(OUT)

test: deps
	cmake --preset test >/dev/null
	cmake --build --preset test
	ctest --preset test
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

# Part 21 creation and writing, the design-file load (up to 10^6 faces; plates and patches, whose
# shapes take some 10 GB at 10^6 faces, up to 10^5), then the B-rep export beside OpenCASCADE's
# STEP writer up to 10^5 faces (`make bench-brep` runs it up to 10^6), then the example host's
# whole process beside OpenCASCADE's STEP writer (about 40 minutes in all).
bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	./build/bench/bin/bench_part21
	./build/bench/bin/bench_design_load --benchmark_filter='load/(boxes|assembly)/|/(10000|100000)/'
	./build/bench/bin/bench_brep_export --benchmark_filter='/(1000|10000|100000)/'
	./build/bench/bin/bench_example_host

# The whole product export beside OpenCASCADE's XCAF writer (about 40 minutes).
bench-export: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	./build/bench/bin/bench_product_export

# The B-rep export of OpenCASCADE's shapes beside OpenCASCADE's STEP writer (about an hour, and
# some 16 GB of free memory for the million-face models).
bench-brep: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	./build/bench/bin/bench_brep_export

clean:
	rm -rf build out
