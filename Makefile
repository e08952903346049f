# The two commands of the README: `make run` and `make test`. Everything else is a step of theirs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
export TZ := Asia/Jerusalem
# Every benchmark appends its figures here (scripts/bench-rows.mjs); `make bench` prints them as one table.
export BENCH_RESULTS ?= $(CURDIR)/test-artifacts/bench/results.jsonl

.PHONY: run test test-run bench-steps bootstrap frontend frontend-bundle native test-frontend test-e2e test-native automation-program test-desktop bench-desktop windows-key-store lint bench clean fuzz-programs test-fuzz fuzz

bootstrap:
	@scripts/bootstrap.sh

frontend: bootstrap
	cd frontend && npm run build

# The bundle alone, without the type check that `make test` runs: what `make run` serves or embeds.
frontend-bundle: bootstrap
	cd frontend && node_modules/.bin/vite build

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

# The real desktop window: the test variant that accepts --automation, driven by WebKitWebDriver
# under Xvfb (tests/e2e-desktop).
AUTOMATION_DIR ?= build-automation
automation-program: frontend
	cmake -S . -B $(AUTOMATION_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIN_AUTOMATION=ON \
	  -DORVALIN_BUILD_TESTS=OFF -DORVALIN_BUILD_BENCH=OFF
	cmake --build $(AUTOMATION_DIR) -j $(JOBS) --target orvalin

test-desktop: automation-program
	ORVALIN_PROGRAM=$(CURDIR)/$(AUTOMATION_DIR)/orvalin tests/e2e-desktop/run.sh --test --test-concurrency=1 $$(cd tests/e2e-desktop && ls *.test.mjs)

# The fuzz targets of tests/fuzz (the dispatcher over a real database and vault, the argument
# reader against nlohmann's parser, the shell's name and framing helpers), built with clang 16 and
# libFuzzer, AddressSanitizer and UBSan in a folder of their own.
FUZZ_DIR ?= build-fuzz
FUZZ_RUNS ?= 30000
FUZZ_SECONDS ?= 600
fuzz-programs: bootstrap
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIN_FUZZ=ON \
	  -DORVALIN_BUILD_TESTS=OFF -DORVALIN_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $$(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp$$//')

# A bounded run of each target from its seed corpus: part of `make test`.
test-fuzz: fuzz-programs
	scripts/run_fuzz.sh $(FUZZ_DIR) -runs=$(FUZZ_RUNS) -max_total_time=30

# A longer run of each target, for people (FUZZ_SECONDS each).
fuzz: fuzz-programs
	scripts/run_fuzz.sh $(FUZZ_DIR) -max_total_time=$(FUZZ_SECONDS)

test: test-frontend frontend test-e2e test-run test-native windows-key-store test-desktop test-fuzz

# The desktop program. Without a display (no DISPLAY, no WAYLAND_DISPLAY) the window cannot open: the
# built front end is served in browser mode on 127.0.0.1 instead, until Ctrl+C. Its port stays the same
# from run to run, since the browser keeps the cases under that address; when it is taken, `make run`
# says so in one line and stops (BROWSER_PORT chooses another).
BROWSER_PORT ?= 4173
run: frontend-bundle
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  node scripts/port-free.mjs "$(BROWSER_PORT)" || exit 1; \
	  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the desktop window cannot open here."; \
	  echo "Serving the front end in browser mode instead: cases stay in that browser, documents need the desktop window."; \
	  echo "Address: http://127.0.0.1:$(BROWSER_PORT)/  (Ctrl+C stops the server)"; \
	  cd frontend && exec node_modules/.bin/vite preview --host 127.0.0.1 --port $(BROWSER_PORT) --strictPort; \
	fi; \
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && \
	cmake --build $(BUILD_DIR) -j $(JOBS) --target orvalin && \
	exec $(BUILD_DIR)/orvalin

# `make run` without a display: it serves the page on 127.0.0.1 and prints the address, and never hangs;
# with its port taken it says so in one line. The program itself without a display: one line, status 1.
test-run: native
	ORVALIN_PROGRAM=$(CURDIR)/$(BUILD_DIR)/orvalin node --test tests/run/ tests/scripts/

# A 50 MiB document in and out of the real window, and a full backup and restore of 2,000 cases with
# 50 MiB of documents through the settings dialog (time and peak memory), and the text of a 200-page PDF
# and the documents search over 1,000 documents of 100 KB of text (time per page and per keystroke), and
# the home list with no cases and with 200, 2,000 and 10,000 (start to painted list, page load to rows),
# and the single-case import's question and a restore's preview and merge at those sizes.
bench-desktop: automation-program
	ORVALIN_PROGRAM=$(CURDIR)/$(AUTOMATION_DIR)/orvalin tests/e2e-desktop/run.sh document-channel.bench.mjs
	ORVALIN_PROGRAM=$(CURDIR)/$(AUTOMATION_DIR)/orvalin tests/e2e-desktop/run.sh backup.bench.mjs
	ORVALIN_PROGRAM=$(CURDIR)/$(AUTOMATION_DIR)/orvalin tests/e2e-desktop/run.sh documents-search.bench.mjs
	ORVALIN_PROGRAM=$(CURDIR)/$(AUTOMATION_DIR)/orvalin tests/e2e-desktop/run.sh home-list.bench.mjs
	ORVALIN_PROGRAM=$(CURDIR)/$(AUTOMATION_DIR)/orvalin tests/e2e-desktop/run.sh import-preview.bench.mjs

# Every benchmark, then the one table of their figures (printed even when a benchmark failed; the
# failure still fails `make bench`). The figures of an earlier run are cleared first.
bench:
	@rm -f "$(BENCH_RESULTS)"
	@status=0; $(MAKE) --no-print-directory bench-steps || status=$$?; node scripts/bench-table.mjs; exit $$status

bench-steps: native frontend bench-desktop
	cd frontend && npm run bench
	cd frontend && node bench/homeList.bench.mjs
	cd frontend && node bench/casePageBrowser.bench.mjs
	cd frontend && node bench/importPreviewBrowser.bench.mjs
	@for b in $(BUILD_DIR)/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD_DIR) frontend/dist
