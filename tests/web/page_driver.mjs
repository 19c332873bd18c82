// What the page's tests and figures share: the builds they take, the scripts
// of keys, the POSIX build's screens for them, and the page in a headless
// Chromium, driven by playwright-core, with its terminal's buffer read out.
import { execFile } from 'node:child_process';
import { accessSync, constants, cpSync, existsSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { serve } from '../../web/serve.mjs';
import { renderScreen } from './render_screen.mjs';
import { pythonServer } from './wire.mjs';

export const source = resolve(fileURLToPath(import.meta.url), '../../..');
export const site = process.env.CONSOLE80_WEB_SITE ?? join(source, 'build/web/site');
export const nodeDir = process.env.CONSOLE80_WEB_NODE ?? join(source, 'build/web/node');
const posixScreens = process.env.CONSOLE80_POSIX_SCREENS ?? join(source, 'build/default/test-bin/posix_screens');
export const wasmTestBin = process.env.CONSOLE80_WASM_TEST_BIN ?? join(source, 'build/wasm/test-bin');

// A wait for a condition that fails with what it waited for; long enough for
// a loaded machine of two cores.
const WAIT_MS = 30000;
const END_WAIT_MS = 120000;

export function findChromium() {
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
const keyBytes = {
  Enter: '\r', ArrowLeft: '\x1b[D', ArrowUp: '\x1b[A', Home: '\x1b[H', Backspace: '\x7f', Escape: '\x1b',
  F7: '\x1b[18~', F9: '\x1b[20~',
};
// The keys of an item, each typed once the program waits again.
const bytesOf = (item) => item.map((key) => (typeof key === 'string' ? key : keyBytes[key.press])).join('\x1f');
export const enter = { press: 'Enter' };
export const line = (text) => [text, enter];

// What is typed into each program: one item per read, as in the screen pictures.
export const scripts = [
  ...['carryflags', 'incdec', 'expression', 'offsetloads', 'arraysum', 'stringcopy', 'colormatrix',
    'randomletters', 'randomplaces'].map((program) => ({ program, items: [] })),
  { program: 'addtwo', items: [line('12'), line('-5')] },
  { program: 'addthrice', items: [line('12'), line('-5'), [enter], line('-10'), line('4'), [enter], line('7'), line('35'), [enter]] },
  { program: 'readten', items: [line('1'), line('-2'), line('3'), [enter], line('45'), line('-6'), line('7'), line('8'), line('9'), line('10')] },
  // Left and Home within an entry, Up for the history, Esc alone.
  { program: 'readten', what: 'editing keys',
    items: [line('15'), ['2', { press: 'ArrowLeft' }, '-', enter], ['34', { press: 'Home' }, '1', enter],
      [{ press: 'ArrowUp' }, enter], [{ press: 'ArrowUp' }, { press: 'ArrowUp' }, { press: 'Backspace' }, '7', enter],
      ['99', { press: 'Escape' }, '6', enter], line('7'), line('8'), line('9'), line('10')] },
  // F7's list of the earlier entries (Up to the one before the newest, Enter
  // takes it), and F9's entry by its number.
  { program: 'readten', what: 'F7 and F9',
    items: [line('11'), line('22'), line('33'), [{ press: 'F7' }, { press: 'ArrowUp' }, enter, enter],
      [{ press: 'F9' }, '0', enter, enter], line('6'), line('7'), line('8'), line('9'), line('10')] },
  { program: 'randomints', items: [[enter]] },
];

export async function posixScreensOf(program, items) {
  const { stdout } = await promisify(execFile)(posixScreens, [program, ...items.map(bytesOf)],
    { maxBuffer: 1 << 24, timeout: 180000 });
  const screens = new Map();
  for (const part of stdout.split(/^=== /m).slice(1)) {
    const newline = part.indexOf('\n');
    const heading = part.slice(0, newline);
    // "bytes N" and "exit CODE" give their figure; the others a screen.
    const figure = /^(bytes|exit) (.*)$/.exec(heading);
    if (figure) screens.set(figure[1], figure[2]);
    else screens.set(heading, part.slice(newline + 1));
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

export async function screenOf(page) {
  return renderScreen(await page.evaluate(readBuffer));
}

export const waitForState = (page, condition, argument, timeout = WAIT_MS) =>
  page.waitForFunction(condition, argument, { timeout, polling: 10 });

// Once the module waits for a key, and the terminal shows what came before.
export const waitForRead = (page, waits, timeout = WAIT_MS) => waitForState(page,
  (count) => window.console80Page.state.waiting && window.console80Page.state.waits > count, waits, timeout);
// randomplaces takes its 100 pauses of 300 ms (30 s), longer on a loaded machine.
export const waitForEnd = (page, runs) => waitForState(page,
  (count) => window.console80Page.state.ended && window.console80Page.state.runs === count, runs, END_WAIT_MS);

const waitsSoFar = (page) => page.evaluate(() => window.console80Page.state.waits);

// Types the keys of an item, each once the module waits again, as the POSIX
// screens have them. Gives the count of waits before the last key: the next
// read is the next wait past it.
export async function typeItem(page, item) {
  let waits = await waitsSoFar(page);
  for (const [index, key] of item.entries()) {
    if (index > 0) {
      await waitForRead(page, waits);
      waits = await waitsSoFar(page);
    }
    if (typeof key === 'string') await page.keyboard.type(key);
    else await page.keyboard.press(key.press);
  }
  return waits;
}

// A copy of the site in a folder of its own, for a test that changes it:
// `files` maps a path in the site to its new content (a string or bytes),
// or to null to take the file away (with its compressed copies).
export function siteCopy(files = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'console80-site-'));
  cpSync(site, folder, { recursive: true });
  changeSite(folder, files);
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// A file changed is dated a minute on: a server that compares dates to the
// second (Python's) then tells it from the one it replaced.
export function changeSite(folder, files) {
  const later = Date.now() / 1000 + 60;
  for (const [path, content] of Object.entries(files)) {
    for (const suffix of ['', '.gz', '.br']) rmSync(join(folder, path + suffix), { force: true });
    if (content !== null) {
      writeFileSync(join(folder, path), content);
      utimesSync(join(folder, path), later, later);
    }
  }
}

// SITE served on 127.0.0.1: by web/serve.mjs (`isolation` false: without its
// two headers), or by Python's http.server, as plain static hosting does.
// Resolves to { address, port, close() }.
export async function serveSite({ folder = site, server = 'node', isolation = true } = {}) {
  if (server === 'python') {
    const python = await pythonServer(folder);
    return { address: `http://127.0.0.1:${python.port}/`, port: python.port, close: python.close };
  }
  const node = await serve(folder, 0, { isolation });
  const { port } = node.address();
  return { address: `http://127.0.0.1:${port}/`, port, close: () => node.close() };
}

export async function launchBrowser() {
  const { chromium } = await import(pathToFileURL(join(nodeDir, 'node_modules/playwright-core/index.mjs')).href);
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
}

// Chromium with the flags a machine without a network needs; playwright
// passes --no-sandbox itself. Resolves to the browser and the page's address
// on a server of its own; close() ends both.
export async function launchPage(options = {}) {
  if (!existsSync(join(site, 'index.html'))) throw new Error(`no page in ${site}: tools/web builds it`);
  const browser = await launchBrowser();
  const server = await serveSite(options);
  return {
    browser,
    address: server.address,
    close: async () => {
      await browser.close();
      server.close();
    },
  };
}

// A new page running `program`, with the errors it throws.
export async function openProgram(browser, address, program) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${address}#${program}`);
  await waitForState(page, () => window.console80Page?.state.runs === 1);
  return { page, errors };
}
