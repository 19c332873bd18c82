// The six demonstrations in NASM as kernels, against their C++ twins as
// kernels: run in ring 0, every field a demonstration determines must be the
// same in both dumps. What the start state determines may differ, and so may
// the stack pointer, the code addresses and the address of the data block,
// data_base: a register that holds an address is compared as its offset from
// its own program's data_base (the twin's the model's, the NASM kernel's from
// its symbols).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { Machine } from './qemu_machine.mjs';
import { source } from './scripts.mjs';
import { vgaScreen } from './vga_screen.mjs';

const kernels = process.env.CONSOLE80_BAREMETAL_BIN ?? join(source, 'build/baremetal/bin');

const CF = 0x0001; const PF = 0x0004; const AF = 0x0010; const ZF = 0x0040; const SF = 0x0080; const OF = 0x0800;
const status = CF | PF | AF | ZF | SF | OF;
const all = 0xFFFFFFFF;
const modelDataBase = 0x00404000;  // programs/demos/cpu_state.h
const fields = ['EAX', 'EBX', 'ECX', 'EDX', 'ESI', 'EDI', 'EBP', 'ESP', 'EIP', 'EFL'];

// At each dump, the registers (their masked bits; `address`: an address in
// the data block) and the status flags the demonstration determines.
const set = (field, mask, address = false) => ({ field, mask, address });
const loads = [set('EAX', all, true), set('EBX', all), set('ECX', all), set('EDX', all), set('ESI', all, true),
  set('EDI', all, true)];
const demos = [
  { program: 'carryflags', data: false, dumps: [[[set('EAX', 0xFF)], 0], [[set('EAX', 0xFF)], status],
    [[set('EAX', 0xFF)], status]] },
  { program: 'incdec', data: false, dumps: [[[set('EAX', 0xFFFF)], status & ~CF], [[set('EAX', 0xFFFF)], status & ~CF]] },
  { program: 'expression', data: true, dumps: [[[set('EAX', all), set('EBX', all)], status]] },
  { program: 'offsetloads', data: true, dumps: [[loads, 0], [loads, 0]] },
  { program: 'arraysum', data: true, dumps: [[[set('EAX', all), set('ECX', all), set('EDI', all, true)], CF | SF | ZF | OF]] },
];

async function screenText(kernel) {
  const machine = await Machine.boot(kernel);
  try {
    await machine.waitForExit();
    const screen = vgaScreen(await machine.videoMemory(), await machine.cursorOffset());
    return screen.rows.map((row) => row.slice(0, -1)).join('\n');
  } finally {
    await machine.close();
  }
}

function dumpsOf(text) {
  const pattern = /^ {2}EAX=(\w{8}) {2}EBX=(\w{8}) {2}ECX=(\w{8}) {2}EDX=(\w{8})\n {2}ESI=(\w{8}) {2}EDI=(\w{8}) {2}EBP=(\w{8}) {2}ESP=(\w{8})\n {2}EIP=(\w{8}) {2}EFL=(\w{8}) {2}CF=[01] {2}SF=[01] {2}ZF=[01] {2}OF=[01]$/gm;
  return [...text.matchAll(pattern)].map((match) => Object.fromEntries(fields.map((f, i) => [f, parseInt(match[i + 1], 16)])));
}

function dataBaseOf(kernel) {
  const symbols = execFileSync('nm', [kernel], { encoding: 'utf8' });
  const match = /^([0-9a-f]+) \w data_base$/m.exec(symbols);
  assert.ok(match, `no data_base among the symbols of ${kernel}`);
  return parseInt(match[1], 16);
}

const hex = (value) => (value >>> 0).toString(16).toUpperCase().padStart(8, '0');

describe('the NASM demonstrations in ring 0 agree with their C++ twins', { concurrency: 2 }, () => {
  for (const { program, data, dumps } of demos) {
    it(program, async () => {
      const assemblyKernel = join(kernels, 'assembly', `${program}.elf`);
      const [twinText, assemblyText] = await Promise.all([screenText(join(kernels, `${program}.elf`)),
        screenText(assemblyKernel)]);
      const twin = dumpsOf(twinText);
      const assembly = dumpsOf(assemblyText);
      assert.equal(twin.length, dumps.length, twinText);
      assert.equal(assembly.length, dumps.length, assemblyText);
      const bases = data ? { twin: modelDataBase, assembly: dataBaseOf(assemblyKernel) } : { twin: 0, assembly: 0 };
      dumps.forEach(([registers, flags], d) => {
        for (const { field, mask, address } of registers) {
          const offset = (dump, base) => hex(((dump[field] - (address ? base : 0)) & mask) >>> 0);
          assert.equal(offset(assembly[d], bases.assembly), offset(twin[d], bases.twin), `dump ${d + 1}: ${field}`);
        }
        assert.equal(hex(assembly[d].EFL & flags), hex(twin[d].EFL & flags), `dump ${d + 1}: status flags`);
        assert.equal(hex(assembly[d].ESP), hex(assembly[0].ESP), `dump ${d + 1}: ESP`);
        for (let e = 0; e < d; ++e) assert.notEqual(assembly[d].EIP, assembly[e].EIP, `EIP of dumps ${e + 1}, ${d + 1}`);
      });
      // Ring 0 with interrupts on: the dump shows the processor's own flags.
      assert.equal(assembly[0].EFL & 0x3200, 0x0200, 'IOPL 0 and IF set');
    });
  }

  it('stringcopy dumps the same copy', async () => {
    const assemblyKernel = join(kernels, 'assembly', 'stringcopy.elf');
    const [twinText, assemblyText] = await Promise.all([screenText(join(kernels, 'stringcopy.elf')),
      screenText(assemblyKernel)]);
    const header = /^Dump of offset (\w{8})/m;
    assert.equal(header.exec(assemblyText)?.[1], hex(dataBaseOf(assemblyKernel) + 26));
    assert.equal(header.exec(twinText)?.[1], hex(modelDataBase + 26));
    assert.equal(assemblyText.replace(header, ''), twinText.replace(header, ''));
  });
});
