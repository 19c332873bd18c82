// The emulated PC of the playground: v86 with SeaBIOS, booting the
// playground's kernel with the learner's program as its module. Its screen is
// v86's view of VGA text mode; its keyboard takes keys only while the screen
// has the focus. What the kernel says on its debug port (0xE9: a wait for a
// key, the exit) is counted for the page's status and its tests.
import { V86 } from './vendor/libv86.mjs';

export class Machine {
  constructor(screen, onChange) {
    this.screen = screen;
    this.onChange = onChange;
    this.emulator = null;
    // startedAt and firstWaitAt: the run's start and its first wait for a
    // key, in the page's milliseconds (performance.now()).
    this.state = { runs: 0, waits: 0, waiting: false, ended: false, exitCode: null, fault: null,
      startedAt: null, firstWaitAt: null };
    screen.addEventListener('focus', () => this.emulator?.keyboard_set_status(true));
    screen.addEventListener('blur', () => this.emulator?.keyboard_set_status(false));
    screen.addEventListener('keydown', () => { this.state.waiting = false; });
  }

  // Boots anew: the kernel's and the BIOS's bytes, and the program's.
  run({ kernel, bios, vgaBios, program }) {
    this.stop();
    const run = ++this.state.runs;
    Object.assign(this.state, { waits: 0, waiting: false, ended: false, exitCode: null, fault: null,
      startedAt: performance.now(), firstWaitAt: null });
    const emulator = new V86({
      wasm_path: new URL('./vendor/v86.wasm', import.meta.url).href,
      bios: { buffer: bios },
      vga_bios: { buffer: vgaBios },
      multiboot: { buffer: kernel },
      initrd: { buffer: program.buffer.slice(program.byteOffset, program.byteOffset + program.byteLength) },
      cmdline: 'playground',
      memory_size: 32 * 1024 * 1024,
      vga_memory_size: 2 * 1024 * 1024,
      screen_container: this.screen,
      disable_mouse: true,
      disable_speaker: true,
      autostart: true,
    });
    this.emulator = emulator;
    let line = '';
    emulator.add_listener('emulator-loaded', () => {
      emulator.keyboard_set_status(document.activeElement === this.screen);
      // v86 has no listener of its own on the debug port.
      emulator.v86.cpu.io.register_write(0xE9, this, (byte) => {
        if (byte !== 10) {
          line += String.fromCharCode(byte);
          return;
        }
        if (run === this.state.runs) this.takeLine(line);
        line = '';
      });
    });
  }

  takeLine(line) {
    const [word, number] = line.split(' ');
    if (word === 'wait') {
      this.state.waits += 1;
      this.state.firstWaitAt ??= performance.now();
      this.state.waiting = true;
    } else if (word === 'exit') {
      Object.assign(this.state, { ended: true, waiting: false, exitCode: Number(number) });
    } else if (word === 'fault') {
      Object.assign(this.state, { ended: true, waiting: false, fault: line });
    }
    this.onChange(this.state);
  }

  stop() {
    if (!this.emulator) return;
    this.emulator.destroy();
    this.emulator = null;
  }

  // The screen as VGA text memory holds it: 2,000 cells of a character byte
  // and an attribute byte, and the hardware cursor's offset.
  textMemory() {
    const vga = this.emulator?.v86.cpu.devices.vga;
    if (!vga) return null;
    return { memory: Array.from(vga.vga_memory.subarray(0, 4000)), cursor: vga.cursor_address };
  }
}
