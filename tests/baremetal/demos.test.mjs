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

import { compareDumps, demos, dumpsOf, hex, modelDataBase } from './demo_rules.mjs';
import { screenText } from './qemu_machine.mjs';
import { source } from './scripts.mjs';

const kernels = process.env.CONSOLE80_BAREMETAL_BIN ?? join(source, 'build/baremetal/bin');

export function dataBaseOf(kernel) {
  const symbols = execFileSync('nm', [kernel], { encoding: 'utf8' });
  const match = /^([0-9a-f]+) \w data_base$/m.exec(symbols);
  assert.ok(match, `no data_base among the symbols of ${kernel}`);
  return parseInt(match[1], 16);
}

describe('the NASM demonstrations in ring 0 agree with their C++ twins', { concurrency: 2 }, () => {
  for (const { program, data, dumps } of demos) {
    it(program, async () => {
      const assemblyKernel = join(kernels, 'assembly', `${program}.elf`);
      const [twinText, assemblyText] = await Promise.all([screenText(join(kernels, `${program}.elf`)),
        screenText(assemblyKernel)]);
      const twin = dumpsOf(twinText);
      const assembly = dumpsOf(assemblyText);
      const bases = data ? { twin: modelDataBase, assembly: dataBaseOf(assemblyKernel) } : null;
      compareDumps({ data, dumps }, twin, assembly, bases);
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
