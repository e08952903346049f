/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// Every date rule of the program counts in the user's local calendar; the tests pin it to Israel.
process.env.TZ = 'Asia/Jerusalem';

export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: { outDir: 'dist', emptyOutDir: true },
  test: {
    include: ['test/**/*.test.ts', 'test/**/*.test.tsx'],
    environment: 'node',
    env: { TZ: 'Asia/Jerusalem' },
    benchmark: { include: ['bench/**/*.bench.ts'] },
  },
});
