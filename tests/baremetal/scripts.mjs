// What the bare machine's tests share with the POSIX build: its screens cell
// by cell for a script of keys (tests/baremetal/posix_cells), and the keys of
// the page's scripts as QEMU names them.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { scripts } from '../web/page_driver.mjs';
import { posixScreen, vgaScreen } from './vga_screen.mjs';

export const source = resolve(fileURLToPath(import.meta.url), '../../..');
const posixBuild = process.env.CONSOLE80_POSIX_BIN ?? join(source, 'build/default');
const kernels = process.env.CONSOLE80_BAREMETAL_BIN ?? join(source, 'build/baremetal/bin');
const fixtures = process.env.CONSOLE80_BAREMETAL_FIXTURES ?? join(source, 'build/baremetal/test-bin');

// The page's keys: the bytes a terminal sends for each, and QEMU's key.
const presses = {
  Enter: { bytes: '\r', qcode: 'ret' },
  ArrowLeft: { bytes: '\x1b[D', qcode: 'left' },
  ArrowUp: { bytes: '\x1b[A', qcode: 'up' },
  Home: { bytes: '\x1b[H', qcode: 'home' },
  Backspace: { bytes: '\x7f', qcode: 'backspace' },
  Escape: { bytes: '\x1b', qcode: 'esc' },
  ArrowRight: { bytes: '\x1b[C', qcode: 'right' },
  ArrowDown: { bytes: '\x1b[B', qcode: 'down' },
  End: { bytes: '\x1b[F', qcode: 'end' },
  Delete: { bytes: '\x1b[3~', qcode: 'delete' },
  Insert: { bytes: '\x1b[2~', qcode: 'insert' },
  F7: { bytes: '\x1b[18~', qcode: 'f7' },
  F9: { bytes: '\x1b[20~', qcode: 'f9' },
};
const press = (key) => ({ press: key });
const enter = press('Enter');

// Scripts of the bare machine's own, beyond the page's: a long entry that
// wraps, the editor's moves across rows and columns, overwrite mode, and a
// screen written by a test program (a path from the build's bin/).
export const bareScripts = [
  { program: 'readten', what: 'a long entry edited across its rows',
    items: [['1234567890'.repeat(7), press('Home'), '9', press('End'), press('ArrowLeft'), press('ArrowLeft'),
      press('ArrowLeft'), press('ArrowLeft'), press('ArrowLeft'), press('Backspace'), press('Delete'), enter],
    ['55', press('Home'), press('Insert'), '4', press('ArrowRight'), '6', enter],
    ['1', press('ArrowUp'), press('ArrowUp'), press('ArrowDown'), enter], ['-', press('Escape'), '8', enter],
    ['7'.repeat(12), press('Home'), press('Delete'), press('Delete'), enter],
    ['9'.repeat(40), press('Home'), '1', enter], ['ab', enter], ['3', enter], ['2', enter], ['1', enter]] },
  { program: '../test-bin/screen_writes', kernel: 'screen_writes', items: [] },
];
export const keysOfPress = (press) => [presses[press].qcode];
const bytesOf = (item) => item.map((key) => (typeof key === 'string' ? key : presses[key.press].bytes)).join('\x1f');

// Each screen of the POSIX program ("read N", "end") and its exit code ("exit").
export async function posixScreensOf(program, items) {
  const { stdout } = await promisify(execFile)(join(posixBuild, 'test-bin/posix_cells'), [program, ...items.map(bytesOf)],
    { maxBuffer: 1 << 26, timeout: 180000 });
  const screens = new Map();
  for (const part of stdout.split(/^=== /m).slice(1)) {
    const newline = part.indexOf('\n');
    const heading = part.slice(0, newline);
    const exit = /^exit (.*)$/.exec(heading);
    if (exit) screens.set('exit', exit[1]);
    else screens.set(heading, JSON.parse(part.slice(newline + 1)));
  }
  return screens;
}

// The page's scripts and the bare machine's own, each with its name and the
// kernel it boots.
export const allScripts = () => [...scripts, ...bareScripts].map(({ program, what, items, kernel }) => ({
  name: `${kernel ?? program}${what ? ` (${what})` : ''}`, program, items,
  path: kernel ? join(fixtures, `${kernel}.elf`) : join(kernels, `${program}.elf`),
}));

async function screenOf(machine) {
  return vgaScreen(await machine.videoMemory(), await machine.cursorOffset());
}

// Types the keys of an item, each once the kernel waits again, as the POSIX
// screens have them.
async function typeItem(machine, item) {
  for (const [index, key] of item.entries()) {
    if (index > 0) await machine.waitForRead();
    if (typeof key === 'string') await machine.type(key);
    else await machine.sendKey(keysOfPress(key.press));
  }
}

// A script's kernel booted on the emulator of `Kind` (qemu_machine.mjs,
// v86_machine.mjs): at every read, once the kernel waits in it with every
// key taken in, and at the end, VGA text memory and the hardware cursor
// show the POSIX build's screen for the same keys in libvterm, cell for cell.
export async function checkScreens(Kind, { program, items, path }) {
  // Both settled, so that a machine booted beside a failure is closed: left
  // running, it keeps Node from ending and the failure becomes a timeout.
  const [screens, booted] = await Promise.allSettled([posixScreensOf(program, items), Kind.boot(path)]);
  if (screens.status === 'rejected') {
    if (booted.status === 'fulfilled') await booted.value.close();
    throw screens.reason;
  }
  if (booted.status === 'rejected') throw booted.reason;
  const [expected, machine] = [screens.value, booted.value];
  try {
    for (const [read, item] of items.entries()) {
      await machine.waitForRead();
      assert.deepEqual(await screenOf(machine), posixScreen(expected.get(`read ${read}`)), `read ${read}`);
      await typeItem(machine, item);
    }
    const { code } = await machine.waitForExit();
    assert.deepEqual(await screenOf(machine), posixScreen(expected.get('end')), 'the end');
    assert.equal(`exit code ${code}`, expected.get('exit'));
  } finally {
    await machine.close();
  }
}
