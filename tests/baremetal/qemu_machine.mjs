// A kernel booted under qemu-system-i386, headless: its monitor (QMP) on a
// socket of its own, the keys typed with send-key, VGA text memory and the
// hardware cursor read back, and the kernel's debug port (0xE9) on QEMU's
// standard output, where it says when it waits for a key and how it ended.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { vgaScreen } from './vga_screen.mjs';

const qemu = process.env.CONSOLE80_QEMU ?? 'qemu-system-i386';
// Long enough for a loaded machine of two cores.
const WAIT_MS = 60000;

// QEMU's names of the keys (qcodes) for the characters typed, and Shift.
const named = {
  ' ': 'spc', '-': 'minus', '=': 'equal', ',': 'comma', '.': 'dot', '/': 'slash', ';': 'semicolon',
  "'": 'apostrophe', '`': 'grave_accent', '[': 'bracket_left', ']': 'bracket_right', '\\': 'backslash',
  '\r': 'ret', '\t': 'tab', '\x7f': 'backspace', '\x1b': 'esc',
};
const shifted = { '!': '1', '@': '2', '#': '3', $: '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9', ')': '0',
  _: 'minus', '+': 'equal', '<': 'comma', '>': 'dot', '?': 'slash', ':': 'semicolon', '"': 'apostrophe',
  '~': 'grave_accent', '{': 'bracket_left', '}': 'bracket_right', '|': 'backslash' };

// The keys (each a list of qcodes pressed together) of a character.
export function keysOfCharacter(character) {
  if (/[a-z0-9]/.test(character)) return [character];
  if (/[A-Z]/.test(character)) return ['shift', character.toLowerCase()];
  if (named[character]) return [named[character]];
  if (shifted[character]) return ['shift', shifted[character]];
  throw new Error(`no key types ${JSON.stringify(character)}`);
}

class Monitor {
  constructor(socket) {
    this.socket = socket;
    this.buffer = '';
    this.waiting = [];
    socket.setEncoding('utf8');
    socket.on('data', (data) => {
      this.buffer += data;
      for (let end = this.buffer.indexOf('\n'); end >= 0; end = this.buffer.indexOf('\n')) {
        const message = JSON.parse(this.buffer.slice(0, end));
        this.buffer = this.buffer.slice(end + 1);
        if ('return' in message || 'error' in message || 'QMP' in message) this.waiting.shift()?.(message);
      }
    });
  }

  // The next reply (the greeting first).
  reply() { return new Promise((resolve) => this.waiting.push(resolve)); }

  async execute(command, args) {
    const answer = this.reply();
    this.socket.write(`${JSON.stringify(args ? { execute: command, arguments: args } : { execute: command })}\n`);
    const message = await answer;
    if (message.error) throw new Error(`QMP ${command}: ${message.error.desc}`);
    return message.return;
  }
}

async function connectWhenListening(path, child) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    try {
      return await new Promise((resolve, reject) => {
        const socket = connect(path, () => resolve(socket));
        socket.on('error', reject);
      });
    } catch (error) {
      if (child.exitCode !== null || Date.now() > deadline) throw new Error(`QEMU's monitor: ${error.message}`);
      await new Promise((resolve) => { setTimeout(resolve, 10); });
    }
  }
}

export class Machine {
  // Boots the kernel; `append` is the rest of its command line.
  static async boot(kernel, { append, rtc, initrd } = {}) {
    const folder = mkdtempSync(join(tmpdir(), 'console80-qemu-'));
    const socketPath = join(folder, 'qmp.sock');
    const args = ['-nodefaults', '-machine', 'pc', '-m', '32', '-vga', 'std', '-display', 'none', '-no-reboot',
      '-serial', 'none', '-parallel', 'none', '-monitor', 'none',
      '-qmp', `unix:${socketPath},server=on,wait=off`, '-debugcon', 'stdio', '-kernel', kernel];
    if (append) args.push('-append', append);
    if (rtc) args.push('-rtc', rtc);
    if (initrd) args.push('-initrd', initrd);
    const started = performance.now();
    const child = spawn(qemu, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const machine = new Machine(child, folder, started);
    const monitor = new Monitor(await connectWhenListening(socketPath, child));
    await monitor.reply();
    await monitor.execute('qmp_capabilities');
    machine.monitor = monitor;
    return machine;
  }

  constructor(child, folder, started) {
    this.child = child;
    this.folder = folder;
    this.started = started;
    this.keysSent = 0;
    this.lines = [];  // the debug port's lines, each with the moment it came
    this.errors = '';
    this.listeners = [];
    let partial = '';
    child.stdout.setEncoding('latin1');
    child.stdout.on('data', (data) => {
      partial += data;
      for (let end = partial.indexOf('\n'); end >= 0; end = partial.indexOf('\n')) {
        this.lines.push({ text: partial.slice(0, end), at: performance.now() });
        partial = partial.slice(end + 1);
      }
      this.listeners.forEach((listener) => listener());
    });
    child.stderr.on('data', (data) => { this.errors += data; });
    this.exited = new Promise((resolve) => { child.on('exit', resolve); });
  }

  // The first debug line from index `from` on that `test` takes, waited for.
  line(test, from = 0, what = 'a line') {
    return new Promise((resolve, reject) => {
      const check = () => {
        const index = this.lines.findIndex((line, i) => i >= from && test(line.text));
        if (index < 0) return false;
        resolve({ ...this.lines[index], index });
        return true;
      };
      if (check()) return;
      const timer = setTimeout(() => {
        reject(new Error(`no ${what} from the kernel; its debug port: ${JSON.stringify(this.lines.map((l) => l.text))}`
          + ` ${this.errors}`));
      }, WAIT_MS * 2);
      const listener = () => {
        if (check()) {
          clearTimeout(timer);
          this.listeners = this.listeners.filter((l) => l !== listener);
        }
      };
      this.listeners.push(listener);
    });
  }

  // Once the kernel waits for a key with every key sent so far taken in.
  waitForRead() {
    return this.line((text) => {
      const match = /^wait (\d+)$/.exec(text);
      return match && Number(match[1]) >= this.keysSent;
    }, 0, `wait for a key after ${this.keysSent} keys`);
  }

  // The program's end: its exit code.
  async waitForExit() {
    const { text, at } = await this.line((line) => /^(exit|fault) /.test(line), 0, 'end');
    const match = /^exit (\d+)$/.exec(text);
    if (!match) throw new Error(`the kernel stopped: ${text}`);
    return { code: Number(match[1]), at };
  }

  // A key and the modifiers held with it; a modifier or lock key alone is
  // not counted, as the kernel counts none.
  async sendKey(qcodes, { counted = true } = {}) {
    if (counted) ++this.keysSent;
    await this.monitor.execute('send-key', {
      keys: qcodes.map((data) => ({ type: 'qcode', data })), 'hold-time': 10,
    });
  }

  async type(text) {
    for (const character of text) await this.sendKey(keysOfCharacter(character));
  }

  async portByte(port) {
    const answer = await this.monitor.execute('human-monitor-command', { 'command-line': `i /b ${port}` });
    const match = /= 0x([0-9a-f]+)/.exec(answer);
    if (!match) throw new Error(`no port reading in ${JSON.stringify(answer)}`);
    return parseInt(match[1], 16);
  }

  // The hardware cursor's offset, from the CRTC's registers 0x0E and 0x0F.
  async cursorOffset() {
    const command = (line) => this.monitor.execute('human-monitor-command', { 'command-line': line });
    await command('o /b 0x3d4 0x0e');
    const high = await this.portByte(0x3d5);
    await command('o /b 0x3d4 0x0f');
    return high * 256 + await this.portByte(0x3d5);
  }

  async videoMemory() {
    const file = join(this.folder, `vga-${this.lines.length}.bin`);
    await this.monitor.execute('pmemsave', { val: 0xB8000, size: 4000, filename: file });
    return readFileSync(file);
  }

  async close() {
    if (this.child.exitCode === null) {
      this.child.kill();
      await this.exited;
    }
    rmSync(this.folder, { recursive: true, force: true });
  }
}

// The text of a kernel's screen once it has ended, rows joined by LF.
export async function screenText(kernel, options) {
  const machine = await Machine.boot(kernel, options);
  try {
    await machine.waitForExit();
    const screen = vgaScreen(await machine.videoMemory(), await machine.cursorOffset());
    return screen.rows.map((row) => row.slice(0, -1)).join('\n');
  } finally {
    await machine.close();
  }
}
