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

package: build
	@echo "== building the Debian package"
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)
