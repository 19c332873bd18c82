// What the bare machine's tests share with the POSIX build: its screens cell
// by cell for a script of keys (tests/baremetal/posix_cells), and the keys of
// the page's scripts as QEMU names them.
import { execFile } from 'node:child_process';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

export const source = resolve(fileURLToPath(import.meta.url), '../../..');
const posixBuild = process.env.CONSOLE80_POSIX_BIN ?? join(source, 'build/default');

// The page's keys: the bytes a terminal sends for each, and QEMU's key.
const presses = {
  Enter: { bytes: '\r', qcode: 'ret' },
  ArrowLeft: { bytes: '\x1b[D', qcode: 'left' },
  ArrowUp: { bytes: '\x1b[A', qcode: 'up' },
  Home: { bytes: '\x1b[H', qcode: 'home' },
  Backspace: { bytes: '\x7f', qcode: 'backspace' },
  Escape: { bytes: '\x1b', qcode: 'esc' },
};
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
