# Two entry points: `make run` builds and starts the program, `make test`
# builds and runs every test. Both install missing Debian packages first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test package clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@echo "== configuring $(BUILD_DIR)"
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DND_BUILD_TESTS=ON >/dev/null

build: configure
	@echo "== building"
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)

test: build
	@echo "== running tests"
	@# WebEngine's sandbox cannot run as root; only then is it switched off.
	@cd $(BUILD_DIR) && if [ "$$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi; \
		QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The package builds only what it ships, in its own folder, with Debian's
# hardening flags.
PACKAGE_DIR ?= build-package
package: deps
	@bash scripts/build-package.sh $(PACKAGE_DIR)

clean:
	rm -rf $(BUILD_DIR) $(PACKAGE_DIR)
