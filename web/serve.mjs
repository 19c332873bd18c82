// A static file server for the page, with the headers that make it
// cross-origin isolated (the worker's blocking reads need SharedArrayBuffer):
//   node web/serve.mjs SITE [PORT]     (tools/web --serve)
// Each file goes out as the brotli or gzip copy beside it (made by tools/web)
// where the browser takes that encoding, with a validator of its own (ETag
// and Last-Modified): a browser asks again for every file (no-cache) and is
// answered "304 Not Modified", without the file, while it has it already.
// Any other static server does as well given the same two headers, or
// without them through the page's service worker (sw.js).
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.cpp': 'text/plain; charset=utf-8',
  '.c': 'text/plain; charset=utf-8',
  '.h': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

export const isolationHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// The encodings a request takes, from its Accept-Encoding: a name with q=0
// is refused.
function accepted(request) {
  const taken = new Set();
  for (const part of (request.headers['accept-encoding'] ?? '').split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map((p) => /^\s*q=([0-9.]+)\s*$/.exec(p)).find(Boolean);
    if (name && !(q && Number(q[1]) === 0)) taken.add(name);
  }
  return taken;
}

// The file that answers for `file`: its brotli copy, its gzip copy or itself.
function representation(file, encodings) {
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!encodings.has(encoding)) continue;
    try {
      return { path: file + suffix, stat: statSync(file + suffix), encoding };
    } catch { /* no such copy */ }
  }
  return { path: file, stat: statSync(file), encoding: null };
}

const etagOf = ({ stat, encoding }) => `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? `-${encoding}` : ''}"`;

function fresh(request, etag, modified) {
  const match = request.headers['if-none-match'];
  if (match) return match.split(',').some((tag) => tag.trim().replace(/^W\//, '') === etag);
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Math.floor(modified / 1000) * 1000 <= since;
}

// Serves SITE on 127.0.0.1 (port 0: any free one); resolves to the server.
// Without `isolation` it sends no such headers, as a plain server does;
// without `compression` it sends every file as it is.
export function serve(site, port = 0, { isolation = true, compression = true } = {}) {
  const root = resolve(site);
  const server = createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + '/')) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const chosen = representation(file, compression ? accepted(request) : new Set());
      const etag = etagOf(chosen);
      const headers = {
        'Cache-Control': 'no-cache',
        ETag: etag,
        'Last-Modified': new Date(chosen.stat.mtimeMs).toUTCString(),
        Vary: 'Accept-Encoding',
        ...(isolation ? isolationHeaders : {}),
      };
      if (fresh(request, etag, chosen.stat.mtimeMs)) {
        response.writeHead(304, headers).end();
        return;
      }
      response.writeHead(200, {
        ...headers,
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Content-Length': chosen.stat.size,
        ...(chosen.encoding ? { 'Content-Encoding': chosen.encoding } : {}),
      });
      if (request.method === 'HEAD') response.end();
      else createReadStream(chosen.path).pipe(response);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain', ...(isolation ? isolationHeaders : {}) }).end('not found\n');
    }
  });
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [site, port = '8080'] = process.argv.slice(2);
  if (!site) {
    process.stderr.write('usage: node web/serve.mjs SITE [PORT]\n');
    process.exit(2);
  }
  const server = await serve(site, Number(port));
  process.stdout.write(`The programs' page: http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)\n`);
}
