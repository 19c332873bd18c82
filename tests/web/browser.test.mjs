// The page in a headless Chromium (Debian's, or CHROMIUM), driven by
// playwright-core: each program runs in the page's terminal emulator with the
// keys the pseudo-terminal tests type, and the emulator's own buffer
// (characters, colours, cursor) is compared, cell by cell as the harness's
// readable screen, with the screen libvterm shows for the POSIX build's
// program on the same keys: at every read, once the module waits in it, and
// at the end. A program's exit and its restart by a key are tested too.
//   node --test tests/web/browser.test.mjs
// with CONSOLE80_WEB_SITE (tools/web's build/web/site), CONSOLE80_WEB_NODE
// (its build/web/node, where playwright-core is) and CONSOLE80_POSIX_SCREENS
// (the default build's test-bin/posix_screens).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { accessSync, constants } from 'node:fs';
import { delimiter, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { serve } from '../../web/serve.mjs';
import { renderScreen } from './render_screen.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const site = process.env.CONSOLE80_WEB_SITE ?? join(source, 'build/web/site');
const nodeDir = process.env.CONSOLE80_WEB_NODE ?? join(source, 'build/web/node');
const posixScreens = process.env.CONSOLE80_POSIX_SCREENS ?? join(source, 'build/default/test-bin/posix_screens');

// A wait for a condition that fails with what it waited for; long enough for
// a loaded machine of two cores.
const WAIT_MS = 30000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(folder, name), constants.X_OK);
        return join(folder, name);
      } catch { /* not here */ }
    }
  }
  throw new Error('no chromium on PATH (tools/setup --web installs it; CHROMIUM names another)');
}

// Keys as the terminal emulator sends them, for the pseudo-terminal.
const keyBytes = { Enter: '\r', ArrowLeft: '\x1b[D', ArrowUp: '\x1b[A', Home: '\x1b[H', Backspace: '\x7f' };
const bytesOf = (item) => item.map((key) => (typeof key === 'string' ? key : keyBytes[key.press])).join('');
const enter = { press: 'Enter' };
const line = (text) => [text, enter];

// What is typed into each program: one item per read, as in the screen pictures.
const scripts = [
  ...['carryflags', 'incdec', 'expression', 'offsetloads', 'arraysum', 'stringcopy', 'colormatrix',
    'randomletters', 'randomplaces'].map((program) => ({ program, items: [] })),
  { program: 'addtwo', items: [line('12'), line('-5')] },
  { program: 'addthrice', items: [line('12'), line('-5'), [enter], line('-10'), line('4'), [enter], line('7'), line('35'), [enter]] },
  { program: 'readten', items: [line('1'), line('-2'), line('3'), [enter], line('45'), line('-6'), line('7'), line('8'), line('9'), line('10')] },
  // Left and Home within an entry, Up for the history.
  { program: 'readten', what: 'editing keys',
    items: [line('15'), ['2', { press: 'ArrowLeft' }, '-', enter], ['34', { press: 'Home' }, '1', enter],
      [{ press: 'ArrowUp' }, enter], [{ press: 'ArrowUp' }, { press: 'ArrowUp' }, { press: 'Backspace' }, '7', enter],
      line('6'), line('7'), line('8'), line('9'), line('10')] },
  { program: 'randomints', items: [[enter]] },
];

async function posixScreensOf(program, items) {
  const { stdout } = await promisify(execFile)(posixScreens, [program, ...items.map(bytesOf)],
    { maxBuffer: 1 << 24, timeout: 180000 });
  const screens = new Map();
  for (const part of stdout.split(/^=== /m).slice(1)) {
    const newline = part.indexOf('\n');
    screens.set(part.slice(0, newline), part.slice(newline + 1));
  }
  return screens;
}

// The emulator's buffer, read in the page.
function readBuffer() {
  const { term } = window.console80Page;
  const buffer = term.buffer.active;
  const cell = buffer.getNullCell();
  const consoleColour = (index) => (index & 0b1010) | ((index & 1) << 2) | ((index & 4) >> 2);
  const colour = (isDefault, isPalette, value) => {
    if (isDefault) return -1;
    return isPalette && value < 16 ? consoleColour(value) : -2;
  };
  const cells = [];
  for (let row = 0; row < term.rows; ++row) {
    const bufferLine = buffer.getLine(buffer.baseY + row);
    const cellsOfRow = [];
    for (let col = 0; col < term.cols; ++col) {
      bufferLine.getCell(col, cell);
      cellsOfRow.push({
        text: cell.getChars(),
        width: cell.getWidth(),
        fg: colour(cell.isFgDefault(), cell.isFgPalette(), cell.getFgColor()),
        bg: colour(cell.isBgDefault(), cell.isBgPalette(), cell.getBgColor()),
        reverse: cell.isInverse() !== 0,
        underline: cell.isUnderline() !== 0,
        bold: cell.isBold() !== 0,
      });
    }
    cells.push(cellsOfRow);
  }
  // A wrap pending after the last column: libvterm says the last column.
  return { cells, cursor: { row: buffer.cursorY, col: Math.min(buffer.cursorX, term.cols - 1) } };
}

async function screenOf(page) {
  return renderScreen(await page.evaluate(readBuffer));
}

const waitForState = (page, condition, argument) =>
  page.waitForFunction(condition, argument, { timeout: WAIT_MS, polling: 10 });

// Once the module waits for a key, and the terminal shows what came before.
const waitForRead = (page, waits) => waitForState(page,
  (count) => window.console80Page.state.waiting && window.console80Page.state.waits > count, waits);
const waitForEnd = (page, runs) => waitForState(page,
  (count) => window.console80Page.state.ended && window.console80Page.state.runs === count, runs);

async function typeItem(page, item) {
  for (const key of item) {
    if (typeof key === 'string') await page.keyboard.type(key);
    else await page.keyboard.press(key.press);
  }
}

let browser;
let server;
let address;

before(async () => {
  const { chromium } = await import(pathToFileURL(join(nodeDir, 'node_modules/playwright-core/index.mjs')).href);
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  server = await serve(site);
  address = `http://127.0.0.1:${server.address().port}/`;
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openProgram(program) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${address}#${program}`);
  await waitForState(page, () => window.console80Page?.state.runs === 1);
  return { page, errors };
}

describe('each program in the page shows the POSIX build\'s screen for the same keys', { concurrency: 3 }, () => {
  for (const { program, what, items } of scripts) {
    test(`${program}${what ? `, ${what}` : ''}`, async () => {
      const [expected, { page, errors }] = await Promise.all([posixScreensOf(program, items), openProgram(program)]);
      try {
        assert.ok(await page.evaluate(() => crossOriginIsolated), 'the page is not cross-origin isolated');
        for (let read = 0; read < items.length; ++read) {
          await waitForRead(page, read);
          assert.equal(await screenOf(page), expected.get(`read ${read}`), `the screen at read ${read}`);
          await typeItem(page, items[read]);
        }
        await waitForEnd(page, 1);
        assert.equal(await screenOf(page), expected.get('end'), 'the screen at the end');
        assert.equal(await page.evaluate(() => window.console80Page.state.exitCode), 0);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('a program that ends', () => {
  test('colorname ends with 0, and Enter runs it again on a fresh screen', async () => {
    const [expected, { page, errors }] = await Promise.all([posixScreensOf('colorname', []), openProgram('colorname')]);
    try {
      await waitForEnd(page, 1);
      assert.equal(await screenOf(page), expected.get('end'));
      assert.match(await page.textContent('#status'), /colorname ended with exit code 0/);
      await page.keyboard.press('Enter');
      await waitForEnd(page, 2);
      assert.equal(await page.evaluate(() => window.console80Page.state.exitCode), 0);
      assert.equal(await screenOf(page), expected.get('end'));
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  test('a program picked from the list replaces the one running', async () => {
    const [expected, { page }] = await Promise.all([posixScreensOf('addtwo', [line('3'), line('4')]), openProgram('readten')]);
    try {
      await waitForRead(page, 0);
      await page.click('a[data-program="addtwo"]');
      await waitForState(page, () => window.console80Page.state.runs === 2 && window.console80Page.state.program === 'addtwo');
      await waitForRead(page, 1);
      assert.equal(await screenOf(page), expected.get('read 0'));
      assert.match(await page.textContent('#source-name'), /programs\/interactive\/addtwo\.cpp/);
      assert.match(await page.textContent('#source-text'), /int main/);
    } finally {
      await page.close();
    }
  });
});
