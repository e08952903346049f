# The two commands of the README: `make run` and `make test`. Everything else is a step of theirs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
export TZ := Asia/Jerusalem

.PHONY: run test bootstrap frontend native test-frontend test-e2e test-native windows-key-store lint bench clean

bootstrap:
	@scripts/bootstrap.sh

frontend: bootstrap
	cd frontend && npm run build

# The program embeds the built front end, so the native build needs it first.
native: bootstrap frontend
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

test-frontend: bootstrap
	cd frontend && npm run typecheck && npm run lint && npm test

test-native: native
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

lint: bootstrap
	cd frontend && npm run lint

# The built front end in browser mode, driven in Debian's Chromium; screenshots go to test-artifacts/e2e/.
test-e2e: frontend
	cd frontend && npm run test:e2e

# The Windows Credential Manager key store: built with mingw-w64 and checked under Wine.
windows-key-store: bootstrap
	scripts/windows_key_store.sh $(BUILD_DIR)/windows

test: test-frontend frontend test-e2e test-native windows-key-store

# Until the desktop window exists, the program runs in browser mode: the built front end, served
# on this machine only, keeping its cases in the browser's IndexedDB.
run: frontend
	@echo "Browser mode: open http://127.0.0.1:4173/ (cases are kept in this browser; no documents)."
	cd frontend && npx vite preview --host 127.0.0.1 --port 4173 --strictPort

bench: native frontend
	cd frontend && npm run bench
	cd frontend && node bench/homeList.bench.mjs
	@for b in $(BUILD_DIR)/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD_DIR) frontend/dist
