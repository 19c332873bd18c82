// Finishes the page's site once tools/web has copied its files in: names the
// build's files in the service worker (with an id that changes with any of
// them, so that a new build is a new version), and puts a gzip and a brotli
// copy beside each file that compresses, which web/serve.mjs sends to a
// browser that takes them (a plain static server sends the files as they are).
//   node web/finish_site.mjs SITE
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

// The page's own files, which the service worker keeps at install; the
// programs and their sources are kept as they are used.
const core = ['index.html', 'page.js', 'isolation.js', 'key_feed.js', 'terminal_view.js', 'worker.js',
  'wasi_host.js', 'style.css', 'vendor/xterm.mjs', 'favicon.svg'];
const compressedKinds = /\.(html|js|mjs|css|svg|wasm|cpp|c|h|txt|json)$/;

function filesIn(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? filesIn(path) : [path];
  });
}

const site = process.argv[2];
if (!site) {
  process.stderr.write('usage: node web/finish_site.mjs SITE\n');
  process.exit(2);
}
const files = filesIn(site).map((path) => relative(site, path)).filter((file) => !/\.(gz|br)$/.test(file)).sort();
for (const file of core) {
  if (!files.includes(file)) throw new Error(`the site has no ${file}`);
}

const hash = createHash('sha256');
for (const file of files.filter((name) => name !== 'sw.js')) hash.update(`${file}\0`).update(readFileSync(join(site, file)));
const id = hash.digest('hex').slice(0, 16);
const worker = join(site, 'sw.js');
const buildLine = /^const build = .*;$/m;
const source = readFileSync(worker, 'utf8');
if (!buildLine.test(source)) throw new Error('sw.js has no line "const build = ...;" to fill in');
writeFileSync(worker, source.replace(buildLine, `const build = ${JSON.stringify({ id, core, files })};`));

let raw = 0;
let brotli = 0;
for (const file of files.filter((name) => compressedKinds.test(name))) {
  const path = join(site, file);
  const bytes = readFileSync(path);
  const gzipped = gzipSync(bytes, { level: 9 });
  const brotlied = brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  });
  // Only where the copy is smaller: a tiny file stays as it is.
  if (gzipped.length < bytes.length) writeFileSync(`${path}.gz`, gzipped);
  if (brotlied.length < bytes.length) writeFileSync(`${path}.br`, brotlied);
  raw += statSync(path).size;
  brotli += Math.min(brotlied.length, bytes.length);
}
process.stdout.write(`The site's build ${id}: ${files.length} files, ${raw} bytes, ${brotli} with brotli\n`);
