// Figures of the page, printed, not checked: each file's size (raw, gzip and
// brotli, as the site has them), the bytes and requests of a first visit and
// of a revisit, the time from the page's start to a program's first prompt,
// the time from a key to its echo on the screen, the page's memory while a
// module writes ten million lines, and the bytes each program writes to the
// terminal in the page against the POSIX build on a pseudo-terminal.
//   node tests/web/figures.mjs [RUNS]      (tools/web --figures)
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

import {
  launchBrowser, launchPage, openProgram, posixScreensOf, scripts, serveSite, site, siteCopy, typeItem, waitForEnd,
  waitForRead, waitForState, wasmTestBin,
} from './page_driver.mjs';
import { countingProxy } from './wire.mjs';

const runs = Number(process.argv[2] ?? 5);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

function sizes() {
  console.log('file                              raw       gzip     brotli');
  const page = readdirSync(site).filter((name) => /\.(html|js|css|svg)$/.test(name));
  const files = [...readdirSync(join(site, 'programs')).filter((name) => name.endsWith('.wasm'))
    .map((name) => join('programs', name)), 'vendor/xterm.mjs', ...page];
  const size = (path) => (existsSync(path) ? statSync(path).size : statSync(path.replace(/\.(gz|br)$/, '')).size);
  for (const file of files) {
    const path = join(site, file);
    console.log(`${file.padEnd(26)} ${kib(size(path)).padStart(10)} ${kib(size(`${path}.gz`)).padStart(10)} `
      + `${kib(size(`${path}.br`)).padStart(10)}`);
  }
}

// A first visit to addtwo, to its first prompt, on a fresh profile, and a
// revisit; bytes from the server to the browser and requests to the server.
async function wire(browser) {
  for (const server of ['node', 'python']) {
    const served = await serveSite({ server });
    const proxy = await countingProxy(served.port);
    const context = await browser.newContext();
    const address = `http://127.0.0.1:${proxy.port}/#addtwo`;
    const first = await context.newPage();
    await first.goto(address);
    await waitForRead(first, 0);
    await waitForState(first, () => navigator.serviceWorker.controller !== null);
    const visit = proxy.counts();
    proxy.reset();
    await first.close();
    const again = await context.newPage();
    await again.goto(address);
    await waitForRead(again, 0);
    const revisit = proxy.counts();
    console.log(`${server === 'node' ? 'web/serve.mjs' : 'python3 -m http.server'}: first visit ${visit.bytes} bytes `
      + `in ${visit.requests} requests, revisit ${revisit.bytes} bytes in ${revisit.requests} requests`);
    await context.close();
    proxy.close();
    served.close();
  }
}

// The page's heap while a module writes ten million lines of 80 bytes.
async function flood(browser) {
  const lines = 10000000;
  const copy = siteCopy({ [`programs/flood_${lines}.wasm`]: readFileSync(join(wasmTestBin, 'bulk.wasm')) });
  const served = await serveSite({ folder: copy.folder });
  const page = await browser.newPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const started = Date.now();
  await page.goto(`${served.address}#flood_${lines}`);
  const curve = [];
  for (;;) {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const heap = metrics.find((metric) => metric.name === 'JSHeapUsedSize').value;
    const state = await page.evaluate(() => window.console80Page?.state ?? null);
    curve.push(`${((Date.now() - started) / 1000).toFixed(1)} s ${(heap / 2 ** 20).toFixed(1)} MiB`
      + ` (${((state?.drawnBytes ?? 0) / 2 ** 20).toFixed(0)} MiB drawn)`);
    if (state?.waits > 0) break;
    await new Promise((done) => { setTimeout(done, 1000); });
  }
  console.log(`ten million lines, then a read reached after ${((Date.now() - started) / 1000).toFixed(1)} s; the page's heap: ${curve.join(', ')}`);
  await page.close();
  served.close();
  copy.remove();
}

async function times(launched) {
  const toPrompt = [];
  const toEcho = [];
  for (let run = 0; run < runs; ++run) {
    const { page } = await openProgram(launched.browser, launched.address, 'addtwo');
    await waitForRead(page, 0);
    toPrompt.push(await page.evaluate(() => window.console80Page.state.firstWaitAt));
    for (const digit of '1234567') {
      const waits = await page.evaluate(() => window.console80Page.state.waits);
      await page.keyboard.type(digit);
      await waitForRead(page, waits);
      await waitForState(page, () => window.console80Page.state.echoMs !== null);
      toEcho.push(await page.evaluate(() => window.console80Page.state.echoMs));
    }
    await page.close();
  }
  console.log(`page start to addtwo's first prompt: median ${median(toPrompt).toFixed(1)} ms of ${runs} loads`);
  console.log(`a key to its echo on the screen: median ${median(toEcho).toFixed(1)} ms, `
    + `most ${Math.max(...toEcho).toFixed(1)} ms of ${toEcho.length} keys`);
}

async function bytes(launched) {
  console.log('program (keys)             page bytes  POSIX bytes');
  for (const { program, what, items } of scripts) {
    const expected = await posixScreensOf(program, items);
    const { page } = await openProgram(launched.browser, launched.address, program);
    let waits = 0;
    for (const item of items) {
      await waitForRead(page, waits);
      waits = await typeItem(page, item);
    }
    await waitForEnd(page, 1);
    const written = await page.evaluate(() => window.console80Page.state.outputBytes);
    await page.close();
    const name = `${program}${what ? ` (${what})` : ''}`;
    console.log(`${name.padEnd(26)} ${String(written).padStart(10)} ${expected.get('bytes').padStart(12)}`);
  }
}

sizes();
const launched = await launchPage();
const browser = await launchBrowser();
try {
  await wire(browser);
  await times(launched);
  await flood(browser);
  await bytes(launched);
} finally {
  await browser.close();
  await launched.close();
}
