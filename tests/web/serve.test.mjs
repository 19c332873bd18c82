// web/serve.mjs as a browser meets it: each file as its brotli or gzip copy
// where the request takes that encoding, else as it is; a validator for
// each, answered "304 Not Modified" without the file; the isolation headers;
// nothing outside the site.
//   node --test tests/web/serve.test.mjs
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';

import { serve } from '../../web/serve.mjs';

let folder;
let server;
const page = `<!DOCTYPE html><title>a page</title>${'<p>text</p>'.repeat(200)}`;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'console80-serve-'));
  writeFileSync(join(folder, 'index.html'), page);
  writeFileSync(join(folder, 'index.html.gz'), gzipSync(page));
  writeFileSync(join(folder, 'index.html.br'), brotliCompressSync(page));
  writeFileSync(join(folder, 'plain.js'), 'export {};\n');
  server = await serve(folder, 0);
});

after(() => {
  server?.close();
  rmSync(folder, { recursive: true, force: true });
});

function get(path, headers = {}, method = 'GET') {
  return new Promise((done, fail) => {
    const outgoing = request({ host: '127.0.0.1', port: server.address().port, path, method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    outgoing.on('error', fail);
    outgoing.end();
  });
}

describe('web/serve.mjs', () => {
  const encodings = [
    { accept: 'gzip, deflate, br', encoding: 'br', decode: brotliDecompressSync },
    { accept: 'br;q=1.0, gzip;q=0.8', encoding: 'br', decode: brotliDecompressSync },
    { accept: 'gzip', encoding: 'gzip', decode: gunzipSync },
    { accept: 'br;q=0, gzip', encoding: 'gzip', decode: gunzipSync },
    { accept: 'identity', encoding: undefined, decode: (body) => body },
    { accept: undefined, encoding: undefined, decode: (body) => body },
  ];
  for (const { accept, encoding, decode } of encodings) {
    test(`Accept-Encoding: ${accept ?? '(none)'} gets ${encoding ?? 'the file as it is'}`, async () => {
      const response = await get('/', accept ? { 'Accept-Encoding': accept } : {});
      assert.equal(response.status, 200);
      assert.equal(response.headers['content-encoding'], encoding);
      assert.equal(response.headers.vary, 'Accept-Encoding');
      assert.equal(response.headers['content-type'], 'text/html; charset=utf-8');
      assert.equal(Number(response.headers['content-length']), response.body.length);
      assert.equal(decode(response.body).toString(), page);
      assert.equal(response.headers['cross-origin-opener-policy'], 'same-origin');
      assert.equal(response.headers['cross-origin-embedder-policy'], 'require-corp');
    });
  }

  test('a file without copies goes as it is, whatever is accepted', async () => {
    const response = await get('/plain.js', { 'Accept-Encoding': 'br, gzip' });
    assert.equal(response.headers['content-encoding'], undefined);
    assert.equal(response.body.toString(), 'export {};\n');
  });

  test('each representation has its own validator, and a revalidation gets 304 without the file', async () => {
    const brotli = await get('/index.html', { 'Accept-Encoding': 'br' });
    const plain = await get('/index.html');
    assert.match(brotli.headers.etag, /^"[0-9a-f]+-[0-9a-f]+-br"$/);
    assert.notEqual(brotli.headers.etag, plain.headers.etag);
    assert.equal(brotli.headers['cache-control'], 'no-cache');
    assert.ok(!Number.isNaN(Date.parse(brotli.headers['last-modified'])));
    const again = await get('/index.html', { 'Accept-Encoding': 'br', 'If-None-Match': brotli.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    assert.equal(again.headers.etag, brotli.headers.etag);
    const since = await get('/index.html', { 'If-Modified-Since': plain.headers['last-modified'] });
    assert.equal(since.status, 304);
    const other = await get('/index.html', { 'Accept-Encoding': 'br', 'If-None-Match': plain.headers.etag });
    assert.equal(other.status, 200, 'another representation\u2019s validator does not match');
  });

  test('HEAD gives the headers alone', async () => {
    const response = await get('/index.html', { 'Accept-Encoding': 'gzip' }, 'HEAD');
    assert.equal(response.status, 200);
    assert.equal(response.body.length, 0);
    assert.equal(response.headers['content-encoding'], 'gzip');
  });

  for (const [path, status] of [['/missing.js', 404], ['/../../etc/passwd', 404], ['/%2e%2e/%2e%2e/etc/passwd', 404], ['/..%2f..%2fetc%2fpasswd', 403], ['/%E0%A4%A', 400]]) {
    test(`${path} gets ${status}`, async () => {
      assert.equal((await get(path)).status, status);
    });
  }

  test('a method other than GET and HEAD is refused', async () => {
    assert.equal((await get('/', {}, 'POST')).status, 405);
  });
});
