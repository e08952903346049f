/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { readFileSync } from 'node:fs';
import { buildDerivationStamp, DOMAIN_DIR } from './derivationStamp.mjs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

// Every date rule of the program counts in the user's local calendar; the tests pin it to Israel.
process.env.TZ = 'Asia/Jerusalem';

// The Heebo variable font, served from /fonts/: its Hebrew and Latin files, copied from the font package.
const HEEBO_FILES: Record<string, string> = {
  'heebo-hebrew.woff2': 'heebo-hebrew-wght-normal.woff2',
  'heebo-latin.woff2': 'heebo-latin-wght-normal.woff2',
};

function heeboFonts(): Plugin {
  const source = (file: string) =>
    fileURLToPath(new URL(`./node_modules/@fontsource-variable/heebo/files/${file}`, import.meta.url));
  return {
    name: 'heebo-fonts',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const match = /^\/fonts\/([a-z-]+\.woff2)$/.exec(req.url ?? '');
        const file = match ? HEEBO_FILES[match[1]!] : undefined;
        if (!file) return next();
        res.setHeader('Content-Type', 'font/woff2');
        res.end(readFileSync(source(file)));
      });
    },
    generateBundle() {
      for (const [name, file] of Object.entries(HEEBO_FILES)) {
        this.emitFile({ type: 'asset', fileName: `fonts/${name}`, source: readFileSync(source(file)) });
      }
    },
  };
}

// Modules that every screen needs get chunks of their own, preloaded by the page: the host runtime
// (through the entry's own import) and the record factories (through the hint added here).
const SHARED_CHUNKS = [
  { name: 'hostRuntime', test: /src[\\/]data[\\/]hostRuntime\.ts$/ },
  { name: 'factories', test: /src[\\/]domain[\\/]factories\.ts$/ },
];

function preloadFactories(): Plugin {
  return {
    name: 'preload-factories',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, context) {
        const chunk = Object.values(context.bundle ?? {}).find(
          (output) => output.type === 'chunk' && output.name === 'factories',
        );
        if (!chunk) return [];
        return [
          {
            tag: 'link',
            attrs: { rel: 'modulepreload', crossorigin: true, href: `/${chunk.fileName}` },
            injectTo: 'head',
          },
        ];
      },
    },
  };
}

// The rules that turn a case's events into their list row live under src/domain. Their content, hashed
// at build time, is part of the stamp under which a derived row may be kept: rows kept by a build whose
// rules differed in any way are never shown. The dev server restarts when a rule file changes, so the
// stamp there follows every edit too.
function derivationStamp(): Plugin {
  return {
    name: 'derivation-stamp',
    config: () => ({ define: { __DERIVATION_BUILD_STAMP__: JSON.stringify(buildDerivationStamp()) } }),
    configureServer(server) {
      const restartOnRuleChange = (file: string) => {
        if (file.startsWith(DOMAIN_DIR)) void server.restart();
      };
      server.watcher.on('change', restartOnRuleChange);
      server.watcher.on('add', restartOnRuleChange);
      server.watcher.on('unlink', restartOnRuleChange);
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), heeboFonts(), preloadFactories(), derivationStamp()],
  // The text worker of PDF files is a module worker: its bundle is a module too.
  worker: { format: 'es' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    rolldownOptions: { output: { codeSplitting: { groups: SHARED_CHUNKS } } },
  },
  test: {
    include: ['test/**/*.test.ts', 'test/**/*.test.tsx'],
    environment: 'node',
    env: { TZ: 'Asia/Jerusalem' },
    setupFiles: ['test/setup.ts'],
    // A limit, not a goal: tests wait for states, and a machine busy with other work runs the largest
    // property tables several times slower than an idle one.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    benchmark: { include: ['bench/**/*.bench.ts'] },
  },
});
