// Makes the page's site: the page's files, the modules, the programs'
// sources and xterm.js (the one file of its package the page loads, its style
// sheet put into the page's own); then names the build's files in the service
// worker (with an id that changes with any of them, so that a new build is a
// new version), and puts a gzip and a brotli copy beside each file that
// compresses, which web/serve.mjs sends to a browser that takes them (a plain
// static server sends the files as they are). The wasm build runs it
// (target web_site) whenever one of them changes.
//   node web/make_site.mjs SITE SOURCE_DIR MODULES_DIR XTERM_PACKAGE_DIR
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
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

const [site, sourceDir, modulesDir, xtermDir] = process.argv.slice(2);
if (!xtermDir) {
  process.stderr.write('usage: node web/make_site.mjs SITE SOURCE_DIR MODULES_DIR XTERM_PACKAGE_DIR\n');
  process.exit(2);
}
const pageFiles = ['index.html', 'page.js', 'isolation.js', 'key_feed.js', 'terminal_view.js', 'worker.js',
  'wasi_host.js', 'sw.js', 'favicon.svg'];
// What another build puts into the site (the playground's folder) stays.
const made = [...pageFiles, 'style.css', 'programs', 'sources', 'vendor'];
for (const name of made) {
  for (const suffix of ['', '.gz', '.br']) rmSync(join(site, name + suffix), { recursive: true, force: true });
}
for (const folder of ['programs', 'sources', 'vendor']) mkdirSync(join(site, folder), { recursive: true });
for (const file of pageFiles) copyFileSync(join(sourceDir, 'web', file), join(site, file));
for (const file of readdirSync(modulesDir).filter((name) => name.endsWith('.wasm'))) {
  copyFileSync(join(modulesDir, file), join(site, 'programs', file));
}
for (const folder of ['programs/demos', 'programs/interactive']) {
  for (const file of readdirSync(join(sourceDir, folder)).filter((name) => name.endsWith('.cpp'))) {
    copyFileSync(join(sourceDir, folder, file), join(site, 'sources', file));
  }
}
copyFileSync(join(xtermDir, 'lib/xterm.mjs'), join(site, 'vendor/xterm.mjs'));
copyFileSync(join(xtermDir, 'LICENSE'), join(site, 'vendor/xterm-LICENSE'));
writeFileSync(join(site, 'style.css'), Buffer.concat([readFileSync(join(xtermDir, 'css/xterm.css')),
  readFileSync(join(sourceDir, 'web/style.css'))]));

const files = made.flatMap((name) => filesIn(site).filter((path) => relative(site, path) === name
  || relative(site, path).startsWith(`${name}/`))).map((path) => relative(site, path)).sort();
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
