// A kernel booted under qemu-system-i386, headless: its monitor (QMP) on a
// socket of its own, the keys typed with send-key, VGA text memory and the
// hardware cursor read back, and the kernel's debug port (0xE9) on QEMU's
// standard output, where it says when it waits for a key and how it ended.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { KernelMachine, WAIT_MS } from './kernel_machine.mjs';
import { vgaScreen } from './vga_screen.mjs';

export { keysOfCharacter } from './kernel_machine.mjs';

const qemu = process.env.CONSOLE80_QEMU ?? 'qemu-system-i386';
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

export class Machine extends KernelMachine {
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
    super();
    this.child = child;
    this.folder = folder;
    this.started = started;
    this.errors = '';
    child.stdout.setEncoding('latin1');
    child.stdout.on('data', (data) => this.takeDebugText(data));
    child.stderr.on('data', (data) => { this.errors += data; });
    this.exited = new Promise((resolve) => { child.on('exit', resolve); });
  }

  describeFailure() { return this.errors; }

  async pressKeys(qcodes) {
    await this.monitor.execute('send-key', {
      keys: qcodes.map((data) => ({ type: 'qcode', data })), 'hold-time': 10,
    });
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
