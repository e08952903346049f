// Whether the browser mode of `make run` can listen on its port: exits 0 when 127.0.0.1:<port> is free,
// and otherwise prints one line that says so and how to choose another port, and exits 1.
// Usage: node scripts/port-free.mjs <port>

import { createServer } from 'node:net';

const port = Number(process.argv[2]);
if (!Number.isInteger(port) || port < 1 || port > 65535) {
  console.error(`BROWSER_PORT must be a port number from 1 to 65535, not "${process.argv[2] ?? ''}".`);
  process.exit(1);
}

const server = createServer();
server.once('error', (error) => {
  const reason = error.code === 'EADDRINUSE' ? 'is already in use' : `cannot be used (${error.code ?? error.message})`;
  const other = port < 65535 ? port + 1 : port - 1;
  console.error(
    `Port ${port} on 127.0.0.1 ${reason}: choose another with \`make run BROWSER_PORT=${other}\` (cases kept under one port do not show under another).`,
  );
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => server.close(() => process.exit(0)));
