// A kernel booted in v86 under Node, as the page's playground boots one: the
// npm package's emulator (build/web/node, from web/package-lock.json) on
// Debian's SeaBIOS, the keys typed as scan codes of set 1, VGA text memory
// and the cursor read from v86's VGA device, and the kernel's debug port
// (0xE9) taken from v86's port bus.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { KernelMachine } from './kernel_machine.mjs';
import { source } from './scripts.mjs';

const nodeDir = process.env.CONSOLE80_WEB_NODE ?? join(source, 'build/web/node');
const v86Dir = join(nodeDir, 'node_modules/v86/build');
const { V86 } = await import(pathToFileURL(join(v86Dir, 'libv86.mjs')).href);

const bufferOf = (path) => {
  const bytes = readFileSync(path);
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
};
const bios = bufferOf('/usr/share/seabios/bios.bin');
const vgaBios = bufferOf('/usr/share/seabios/vgabios-stdvga.bin');

// The make codes of set 1 by QEMU's key names; 0xE0 first for the extended
// keys. A key's break code is its make code with bit 7 set.
const letters = { a: 0x1E, b: 0x30, c: 0x2E, d: 0x20, e: 0x12, f: 0x21, g: 0x22, h: 0x23, i: 0x17, j: 0x24,
  k: 0x25, l: 0x26, m: 0x32, n: 0x31, o: 0x18, p: 0x19, q: 0x10, r: 0x13, s: 0x1F, t: 0x14, u: 0x16,
  v: 0x2F, w: 0x11, x: 0x2D, y: 0x15, z: 0x2C };
const plain = { ...letters, 1: 0x02, 2: 0x03, 3: 0x04, 4: 0x05, 5: 0x06, 6: 0x07, 7: 0x08, 8: 0x09, 9: 0x0A,
  0: 0x0B, minus: 0x0C, equal: 0x0D, backspace: 0x0E, tab: 0x0F, bracket_left: 0x1A, bracket_right: 0x1B,
  ret: 0x1C, ctrl: 0x1D, semicolon: 0x27, apostrophe: 0x28, grave_accent: 0x29, shift: 0x2A,
  backslash: 0x2B, comma: 0x33, dot: 0x34, slash: 0x35, alt: 0x38, spc: 0x39, caps_lock: 0x3A, esc: 0x01,
  f1: 0x3B, f7: 0x41, f9: 0x43 };
const extended = { left: 0x4B, right: 0x4D, up: 0x48, down: 0x50, home: 0x47, end: 0x4F, insert: 0x52,
  delete: 0x53, kp_enter: 0x1C };

function scanCodes(qcode, breaking) {
  const code = plain[qcode] ?? extended[qcode];
  if (code === undefined) throw new Error(`no scan code for ${qcode}`);
  const byte = breaking ? code | 0x80 : code;
  return qcode in extended ? [0xE0, byte] : [byte];
}

export class V86Machine extends KernelMachine {
  static async boot(kernel, { initrd } = {}) {
    const machine = new V86Machine();
    const started = performance.now();
    const emulator = new V86({
      wasm_path: join(v86Dir, 'v86.wasm'),
      bios: { buffer: bios },
      vga_bios: { buffer: vgaBios },
      multiboot: { buffer: bufferOf(kernel) },
      ...(initrd ? { initrd: { buffer: bufferOf(initrd) } } : {}),
      memory_size: 32 * 1024 * 1024,
      disable_keyboard: true,
      disable_mouse: true,
      disable_speaker: true,
      autostart: false,
    });
    await new Promise((resolve) => { emulator.add_listener('emulator-loaded', resolve); });
    emulator.v86.cpu.io.register_write(0xE9, machine, (byte) => machine.takeDebugText(String.fromCharCode(byte)));
    machine.emulator = emulator;
    machine.started = started;
    await emulator.run();
    return machine;
  }

  async pressKeys(qcodes) {
    const codes = [...qcodes.flatMap((qcode) => scanCodes(qcode, false)),
      ...[...qcodes].reverse().flatMap((qcode) => scanCodes(qcode, true))];
    this.emulator.keyboard_send_scancodes(codes);
  }

  async videoMemory() {
    return Uint8Array.from(this.emulator.v86.cpu.devices.vga.vga_memory.subarray(0, 4000));
  }

  async cursorOffset() { return this.emulator.v86.cpu.devices.vga.cursor_address; }

  async close() {
    await this.emulator.destroy();
  }
}
