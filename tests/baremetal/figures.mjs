// The bare machine's figures, printed: each kernel's size (its file, and the
// memory it takes once loaded), the time from QEMU's start to the first
// prompt, and PauseMs and the clock against the host's.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { Machine } from './qemu_machine.mjs';
import { source } from './scripts.mjs';

const bin = process.env.CONSOLE80_BAREMETAL_BIN ?? join(source, 'build/baremetal/bin');
const fixtures = process.env.CONSOLE80_BAREMETAL_FIXTURES ?? join(source, 'build/baremetal/test-bin');
const RUNS = Number(process.env.RUNS ?? 5);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `median ${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}`
  + ` to ${Math.max(...values).toFixed(0)})`;

const programs = ['carryflags', 'incdec', 'expression', 'offsetloads', 'arraysum', 'stringcopy', 'colorname',
  'colormatrix', 'addtwo', 'addthrice', 'readten', 'randomints', 'randomletters', 'randomplaces'];
// The file's size, and what its one loadable segment brings into memory:
// the bytes loaded from the file, and all it takes, the zeroed ones (the
// stack among them) too.
function sizes(path) {
  const file = readFileSync(path);
  const header = file.readUInt32LE(0x1C);
  return { file: file.length, loaded: file.readUInt32LE(header + 16), memory: file.readUInt32LE(header + 20) };
}
console.log('kernel                   file bytes   loaded bytes   memory bytes');
for (const name of [...programs, ...programs.slice(0, 6).map((p) => `assembly/${p}`)]) {
  const { file, loaded, memory } = sizes(join(bin, `${name}.elf`));
  console.log(`${`${name}.elf`.padEnd(24)}${String(file).padStart(11)}${String(loaded).padStart(15)}`
    + `${String(memory).padStart(15)}`);
}

// From QEMU's start to the first wait for a key (the BIOS, the loader and
// the kernel's start among it), for two programs that read at once.
for (const program of ['addtwo', 'readten']) {
  const times = [];
  for (let run = 0; run < RUNS; ++run) {
    const machine = await Machine.boot(join(bin, `${program}.elf`));
    const { at } = await machine.waitForRead();
    times.push(at - machine.started);
    await machine.close();
  }
  console.log(`${program}: QEMU's start to the first prompt, ms: ${range(times)}`);
}

// PauseMs(1000) and 500 x PauseMs(1), timed by the host between the lines
// the kernel sends before and after; and the clock against the host's.
const pauses = [];
const shortPauses = [];
const offsets = [];
for (let run = 0; run < RUNS; ++run) {
  const machine = await Machine.boot(join(fixtures, 'clock.elf'));
  await machine.waitForExit();
  const at = (text) => machine.lines.find((line) => line.text === text).at;
  pauses.push(at('pause 500 x 1') - at('pause 1000'));
  shortPauses.push(at('paused') - at('pause 500 x 1'));
  const reading = machine.lines.filter((line) => line.text.startsWith('utc '))[1];
  const [year, month, , day, hour, minute, second, ms] = reading.text.split(' ').slice(1).map(Number);
  const hostNow = performance.timeOrigin + reading.at;
  offsets.push(Date.UTC(year, month - 1, day, hour, minute, second, ms) - hostNow);
  await machine.close();
}
console.log(`PauseMs(1000), ms by the host: ${range(pauses)}`);
console.log(`500 x PauseMs(1), ms by the host: ${range(shortPauses)}`);
console.log(`the kernel's clock less the host's, ms: ${range(offsets)}`);
