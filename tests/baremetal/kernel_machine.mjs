// What a kernel under an emulator says on its debug port (0xE9): that it
// waits for a key with every key taken in ("wait N"), and how it ended
// ("exit N", "fault N at EIP"), each line kept with the moment it came; and
// the keys typed, by QEMU's names (qcodes), counted as the kernel counts them.
// qemu_machine.mjs and v86_machine.mjs give it their emulator's keys, memory
// and cursor.

// Long enough for a loaded machine of two cores.
export const WAIT_MS = 60000;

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

export class KernelMachine {
  constructor() {
    this.keysSent = 0;
    this.lines = [];  // the debug port's lines, each with the moment it came
    this.listeners = [];
    this.partial = '';
  }

  // Bytes the debug port gave.
  takeDebugText(text) {
    this.partial += text;
    for (let end = this.partial.indexOf('\n'); end >= 0; end = this.partial.indexOf('\n')) {
      this.lines.push({ text: this.partial.slice(0, end), at: performance.now() });
      this.partial = this.partial.slice(end + 1);
    }
    this.listeners.forEach((listener) => listener());
  }

  describeFailure() { return ''; }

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
          + ` ${this.describeFailure()}`));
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
    await this.pressKeys(qcodes);
  }

  async type(text) {
    for (const character of text) await this.sendKey(keysOfCharacter(character));
  }
}
