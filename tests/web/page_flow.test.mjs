// Output and keys in bulk, in the page in a headless Chromium: a module of the
// tests' own (bulk.wasm) that writes ten million lines and then reads, with
// the page's memory sampled as it runs (its figures printed), a switch away
// from a writer that never stops, and pastes larger than the ring of keys,
// up to the page's bound and past it.
//   node --test tests/web/page_flow.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { OUTPUT_LIMIT } from '../../web/wasi_host.js';
import {
  launchBrowser, line, posixScreensOf, screenOf, serveSite, siteCopy, waitForRead, waitForState, wasmTestBin,
} from './page_driver.mjs';

const FLOOD_LINES = 10000000;
const bulk = readFileSync(join(wasmTestBin, 'bulk.wasm'));
const modules = [`flood_${FLOOD_LINES}`, 'flood_1000000000', 'keys_65537', 'keys_200000', 'keys_1048576'];

let browser;
let server;
let copy;

before(async () => {
  copy = siteCopy(Object.fromEntries(modules.map((name) => [`programs/${name}.wasm`, bulk])));
  server = await serveSite({ folder: copy.folder });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
  copy?.remove();
});

async function open(program) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${server.address}#${program}`);
  await waitForState(page, () => window.console80Page?.state.runs === 1);
  return { page, errors };
}

const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);

// The page's JavaScript heap and what it holds not yet drawn, every half
// second, for the figures.
function sampleMemory(page) {
  const samples = [];
  const started = Date.now();
  let stopped = false;
  const cdp = page.context().newCDPSession(page);
  const loop = (async () => {
    const session = await cdp;
    await session.send('Performance.enable');
    while (!stopped) {
      const { metrics } = await session.send('Performance.getMetrics');
      const heap = metrics.find((metric) => metric.name === 'JSHeapUsedSize').value;
      const { outputBytes, drawnBytes } = await page.evaluate(() => window.console80Page.state);
      samples.push({ s: (Date.now() - started) / 1000, heap, drawn: drawnBytes, behind: outputBytes - drawnBytes });
      await new Promise((done) => { setTimeout(done, 500); });
    }
  })();
  return {
    samples,
    stop: async () => {
      stopped = true;
      await loop;
    },
  };
}

describe('a program that writes a lot', () => {
  test(`${FLOOD_LINES.toLocaleString('en-US')} lines, then a read: the read is reached, the memory stays flat`, async () => {
    const { page, errors } = await open(`flood_${FLOOD_LINES}`);
    const memory = sampleMemory(page);
    try {
      await waitForRead(page, 0, 300000);
      await memory.stop();
      const screen = await screenOf(page);
      assert.match(screen, new RegExp(`^${String(FLOOD_LINES).padStart(10, '0')} 0+${FLOOD_LINES}\\|$`, 'm'));
      assert.match(screen, /^The flood is over: a key, please\.\|$/m);
      const state = await page.evaluate(() => window.console80Page.state);
      assert.equal(state.outputBytes, FLOOD_LINES * 80 + 33);
      assert.equal(state.drawnBytes, state.outputBytes);
      await page.keyboard.type('k');
      await waitForState(page, () => window.console80Page.state.ended);
      assert.equal(await page.evaluate(() => window.console80Page.state.exitCode), 0);
      assert.match(await screenOf(page), /^read error 0 bytes 1\|$/m);
      const peak = Math.max(...memory.samples.map((sample) => sample.heap));
      const behind = Math.max(...memory.samples.map((sample) => sample.behind));
      console.log(`the flood: ${memory.samples.length} samples, the page's heap at most ${mib(peak)} MiB, `
        + `at most ${mib(behind)} MiB written and not yet drawn`);
      for (const sample of memory.samples.filter((_, i) => i % 4 === 0)) {
        console.log(`  ${sample.s.toFixed(1).padStart(6)} s  heap ${mib(sample.heap).padStart(6)} MiB  `
          + `drawn ${mib(sample.drawn).padStart(7)} MiB  behind ${mib(sample.behind)} MiB`);
      }
      // The page held no more than one write past the bound.
      assert.ok(behind <= OUTPUT_LIMIT + 64 * 80, `${behind} bytes were waiting for the screen`);
      // Without the wait for the screen, a tenth of this flood took 109 MiB.
      assert.ok(peak < 96 * 2 ** 20, `the page's heap grew to ${mib(peak)} MiB`);
      assert.deepEqual(errors, []);
    } finally {
      await memory.stop();
      await page.close();
    }
  });

  test('a program that writes without end is left at once for another picked from the list', async () => {
    const [expected, { page, errors }] = await Promise.all([
      posixScreensOf('addtwo', [line('3'), line('4')]), open('flood_1000000000')]);
    try {
      await waitForState(page, () => window.console80Page.state.drawnBytes > 4 * 2 ** 20);
      const picked = Date.now();
      await page.click('a[data-program="addtwo"]');
      await waitForState(page, () => window.console80Page.state.program === 'addtwo');
      await waitForRead(page, 0);
      console.log(`from the click to addtwo's first prompt, away from the flood: ${Date.now() - picked} ms`);
      assert.equal(await screenOf(page), expected.get('read 0'));
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

// A paste of `count` bytes of UTF-8: numbered lines with a character of two
// bytes on each, so that any byte lost, doubled or out of order shows.
function pasteOf(count) {
  let text = '';
  for (let i = 0; Buffer.byteLength(text) < count - 16; ++i) text += `${i} é\r`;
  return text + 'x'.repeat(count - Buffer.byteLength(text));
}

const fnv = (bytes) => {
  let hash = 2166136261;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 16777619) >>> 0;
  return hash.toString(16).padStart(8, '0');
};

describe('a paste larger than the ring of keys', () => {
  for (const size of [65537, 200000]) {
    test(`of ${size.toLocaleString('en-US')} bytes arrives whole and in order`, async () => {
      const { page, errors } = await open(`keys_${size}`);
      try {
        await waitForRead(page, 0);
        const sent = pasteOf(size);
        assert.equal(Buffer.byteLength(sent), size);
        await page.evaluate((data) => window.console80Page.term.paste(data), sent);
        await waitForState(page, () => window.console80Page.state.ended);
        assert.match(await screenOf(page), new RegExp(`^keys ${size} fnv ${fnv(Buffer.from(sent))}\\|$`, 'm'));
        assert.equal(await page.evaluate(() => window.console80Page.state.exitCode), 0);
        assert.equal(await page.evaluate(() => window.console80Page.state.problem), null);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('of more than 1 MiB is cut at 1 MiB, and the page says so and where', async () => {
    const { page } = await open('keys_1048576');
    try {
      await waitForRead(page, 0);
      // Lines of 8 bytes, 100 bytes past the bound.
      const paste = Array.from({ length: 2 ** 17 + 13 }, (_, i) => `${String(i).padStart(7, '0')}\r`).join('');
      await page.evaluate((data) => window.console80Page.term.paste(data), paste);
      await waitForState(page, () => window.console80Page.state.ended);
      const kept = Buffer.from(paste).subarray(0, 2 ** 20);
      assert.match(await screenOf(page), new RegExp(`^keys 1048576 fnv ${fnv(kept)}\\|$`, 'm'));
      // Lines of 8 bytes: the cut falls after 131,072 of them, and stays said
      // once the program has ended.
      assert.match(await page.textContent('#status'),
        new RegExp(`^The paste was cut: only its first 1,048,576 of ${Buffer.byteLength(paste).toLocaleString('en-US')} `
          + 'bytes went in \\(up to line 131,073, after ""\\).* keys_1048576 ended with exit code 0'));
    } finally {
      await page.close();
    }
  });
});
