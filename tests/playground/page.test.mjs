// The playground in a headless Chromium, as a learner uses it: a program
// typed into the editor and run, keys typed into the PC's screen, the
// processor's registers after instructions of one's own, NASM's errors beside
// their lines; and the playground offline once loaded, with nothing sent
// anywhere but the site it came from.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPage } from '../web/page_driver.mjs';
import { dumpsOf } from '../baremetal/demo_rules.mjs';
import { posixScreensOf } from '../baremetal/scripts.mjs';
import { posixScreen, vgaScreen } from '../baremetal/vga_screen.mjs';
import { exampleSource, textOf } from './driver.mjs';

// Long enough for a loaded machine of two cores.
const WAIT_MS = 60000;

let launched;
before(async () => { launched = await launchPage(); });
after(async () => { await launched?.close(); });

async function openPlayground(context = launched.browser, example = '') {
  const page = await context.newPage();
  const errors = [];
  const requests = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(`${launched.address}playground/${example ? `?example=${example}` : ''}`);
  await waitFor(page, () => window.console80Playground?.ready);
  return { page, errors, requests };
}

const waitFor = (page, condition, argument) => page.waitForFunction(condition, argument,
  { timeout: WAIT_MS, polling: 10 });
const state = (page) => page.evaluate(() => ({ ...window.console80Playground.machine.state }));
const waitForWaits = (page, count) => waitFor(page, (n) => {
  const { machine } = window.console80Playground;
  return machine.state.waiting && machine.state.waits >= n;
}, count);
const waitForEnd = (page) => waitFor(page, () => window.console80Playground.machine.state.ended);

async function screenOf(page) {
  const { memory, cursor } = await page.evaluate(() => window.console80Playground.machine.textMemory());
  return vgaScreen(Uint8Array.from(memory), cursor);
}

// The editor emptied, then the program typed into it key by key.
async function typeProgram(page, text) {
  await page.fill('#source', '');
  await page.focus('#source');
  await page.keyboard.type(text);
}

describe('the playground', { concurrency: 1 }, () => {
  it('runs a greeting typed into the editor: the screen is the POSIX build\'s of the same program', async () => {
    const [expected, { page, errors }] = await Promise.all([posixScreensOf('assembly/hello_nasm', []), openPlayground()]);
    try {
      await typeProgram(page, exampleSource('hello'));
      assert.equal(await page.inputValue('#source'), exampleSource('hello'));
      await page.click('#run');
      await waitForEnd(page);
      assert.equal((await state(page)).exitCode, 0);
      assert.deepEqual(await screenOf(page), posixScreen(expected.get('end')));
      assert.match(await page.textContent('#status'), /exit code 0/);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  it('reads two numbers typed into the PC\'s screen', async () => {
    const { page, errors } = await openPlayground(launched.browser, 'readtwo');
    try {
      await page.click('#run');
      await waitForWaits(page, 1);
      await page.click('#screen');
      await page.keyboard.type('12');
      await page.keyboard.press('Enter');
      await waitForWaits(page, 2);
      assert.equal((await screenOf(page)).rows[0], 'A number: 12|');
      await page.keyboard.type('-5');
      await page.keyboard.press('Enter');
      await waitForEnd(page);
      const screen = await screenOf(page);
      assert.deepEqual(screen.rows.slice(0, 4), ['A number: 12|', 'Another: -5|', 'Their sum: +7|', '|']);
      assert.equal(screen.cursor, '3,0');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  it('shows the processor\'s registers and flags after MOV EAX, 0x12345678 and an ADD that carries', async () => {
    const { page } = await openPlayground();
    try {
      await typeProgram(page, ['main:', '        mov eax, 0x12345678', '        call ShowCallerRegisters',
        '        mov ebx, 0xF0000000', '        add eax, ebx', '        call ShowCallerRegisters',
        '        xor eax, eax', '        ret', ''].join('\n'));
      await page.click('#run');
      await waitForEnd(page);
      const text = textOf(await screenOf(page));
      const [before, after] = dumpsOf(text);
      assert.equal(before.EAX, 0x12345678, text);
      assert.equal(after.EAX, 0x02345678, text);
      assert.equal(after.EBX, 0xF0000000, text);
      // 0x02345678: a carry out of bit 31, no overflow, positive, not zero, and
      // an even count of bits set in its low byte (0x78).
      assert.equal(after.EFL & 0x8C5, 0x005, 'CF and PF set; OF, SF and ZF clear');
      assert.match(text, /EAX=02345678 {2}EBX=F0000000.*\n.*\n.*CF=1 {2}SF=0 {2}ZF=0 {2}OF=0/);
      assert.notEqual(after.EIP, before.EIP);
      assert.equal(after.ESP, before.ESP);
    } finally {
      await page.close();
    }
  });

  it('shows an error of the assembler beside its line, and runs nothing', async () => {
    const { page } = await openPlayground();
    try {
      await typeProgram(page, 'section .text\nmain:\n        mov eax, 1\n        movv ebx, eax\n        ret\n');
      await page.click('#run');
      await waitFor(page, () => window.console80Playground.assembled === 1);
      const notes = await page.$$eval('#notes .note', (spans) => spans.map((span) => ({
        line: Number(span.dataset.line), text: span.textContent.trim(), error: span.classList.contains('error') })));
      assert.deepEqual(notes.filter((note) => note.text !== ''),
        [{ line: 4, text: 'error: parser: instruction expected', error: true }]);
      assert.match(await page.textContent('#status'), /line 4/);
      assert.equal((await state(page)).runs, 0);
      // Mended, it runs.
      await page.fill('#source', 'section .text\nmain:\n        mov eax, 1\n        mov ebx, eax\n        ret\n');
      await page.click('#run');
      await waitForEnd(page);
      assert.equal((await state(page)).exitCode, 1);
      assert.equal(await page.$$eval('#notes .error', (spans) => spans.length), 0);
    } finally {
      await page.close();
    }
  });

  it('runs offline once loaded, the programs\' page seen before it, and asks nothing of any other site', async () => {
    const context = await launched.browser.newContext();
    try {
      // The programs' page first, whose own service worker keeps its files.
      const programs = await context.newPage();
      await programs.goto(launched.address);
      await programs.evaluate(() => navigator.serviceWorker.ready);
      const first = await openPlayground(context);
      await first.page.evaluate(() => navigator.serviceWorker.ready);
      await waitFor(first.page, () => navigator.serviceWorker.controller !== null);
      await context.setOffline(true);
      const { page, errors, requests } = await openPlayground(context, 'readtwo');
      await page.click('#run');
      await waitForWaits(page, 1);
      await page.click('#screen');
      await page.keyboard.type('1\r2\r');
      await waitForEnd(page);
      assert.equal((await screenOf(page)).rows[2], 'Their sum: +3|');
      assert.deepEqual(errors, []);
      const origin = new URL(launched.address).origin;
      assert.deepEqual([...first.requests, ...requests].filter((url) => new URL(url).origin !== origin), []);
    } finally {
      await context.close();
    }
  });
});
