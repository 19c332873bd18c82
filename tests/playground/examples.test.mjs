// The playground's examples as the page assembles them, run in the
// playground's kernel under QEMU: the greeting shows the POSIX build's screen
// of the same program; the six demonstrations agree with their C++ twins by
// the differential test's rules; two numbers are read as typed.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { describe, it } from 'node:test';

import { programPrelude } from '../../web/playground/kernel_directory.mjs';
import { compareDumps, demos, dumpsOf, modelDataBase } from '../baremetal/demo_rules.mjs';
import { screenText } from '../baremetal/qemu_machine.mjs';
import { posixScreensOf } from '../baremetal/scripts.mjs';
import { V86Machine } from '../baremetal/v86_machine.mjs';
import { posixScreen } from '../baremetal/vga_screen.mjs';
import { assembleSource, directory, exampleSource, includes, screenOfMachine, source, textOf, withProgram }
  from './driver.mjs';

const kernels = process.env.CONSOLE80_BAREMETAL_BIN ?? join(source, 'build/baremetal/bin');

function assembled(name) {
  const { binary, messages } = assembleSource(exampleSource(name));
  assert.ok(binary, messages.join('\n'));
  return binary;
}

// Where data_base lands in the flat program: the host's nasm's map of it.
function dataBaseOfExample(name) {
  const folder = mkdtempSync(join(tmpdir(), 'console80-map-'));
  try {
    mkdirSync(join(folder, 'include/console80'), { recursive: true });
    writeFileSync(join(folder, 'include/console80/playground.inc'), `${programPrelude(directory)}[map symbols program.map]\n`);
    for (const [file, content] of includes) writeFileSync(join(folder, 'include/console80', file), content);
    writeFileSync(join(folder, 'program.asm'), exampleSource(name));
    spawnSync('nasm', ['-f', 'bin', '-Iinclude/', '-p', 'console80/playground.inc', '-p', 'console80/console.inc',
      '-o', 'program.bin', 'program.asm'], { cwd: folder });
    const match = /^\s*([0-9A-F]+)\s+[0-9A-F]+\s+data_base$/m.exec(readFileSync(join(folder, 'program.map'), 'utf8'));
    assert.ok(match, `no data_base in the map of ${name}`);
    return parseInt(match[1], 16);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

describe('the playground\'s examples in its kernel', { concurrency: 2 }, () => {
  it('hello shows the POSIX build\'s screen of the same program', async () => {
    const expected = await posixScreensOf('assembly/hello_nasm', []);
    await withProgram(assembled('hello'), async (machine) => {
      assert.equal((await machine.waitForExit()).code, 0);
      assert.deepEqual(await screenOfMachine(machine), posixScreen(expected.get('end')));
    });
  });

  it('readtwo reads two numbers as typed, and adds them', async () => {
    await withProgram(assembled('readtwo'), async (machine) => {
      await machine.waitForRead();
      await machine.type('12\r');
      await machine.waitForRead();
      await machine.type('-5\r');
      assert.equal((await machine.waitForExit()).code, 0);
      const screen = await screenOfMachine(machine);
      assert.deepEqual(screen.rows.slice(0, 4), ['A number: 12|', 'Another: -5|', 'Their sum: +7|', '|']);
      assert.equal(screen.cursor, '3,0');
    });
  });

  it('reaches every routine of console.inc: a 64-bit number read and written back', async () => {
    const { binary, messages } = assembleSource([
      'section .bss', 'value: resd 2', 'section .text', 'main:',
      '        invoke ReadSigned64             ; EDX:EAX, CF set if invalid',
      '        mov [value], eax', '        mov [value + 4], edx',
      '        invoke PutSigned64, [value]', '        invoke PutChar, \' \'',
      '        invoke PutHex64, [value]', '        invoke PutNewline',
      '        xor eax, eax', '        ret', ''].join('\n'));
    assert.ok(binary, messages.join('\n'));
    await withProgram(binary, async (machine) => {
      await machine.waitForRead();
      await machine.type('-9000000000\r');
      assert.equal((await machine.waitForExit()).code, 0);
      assert.equal((await screenOfMachine(machine)).rows[1], '-9000000000 FFFFFFFDE78EE600|');
    });
  });

  it('has the x87 and SSE on in ring 0, in QEMU and in v86: their registers after FLD1 and CVTSI2SS', async () => {
    const { binary, messages } = assembleSource(['main:', '        mov eax, 2',
      '        cvtsi2ss xmm0, eax              ; 2.0 in the low single of XMM0', '        fld1',
      '        call ShowCallerFloatRegisters', '        xor eax, eax', '        ret', ''].join('\n'));
    assert.ok(binary, messages.join('\n'));
    for (const Kind of [null, V86Machine]) {
      const text = await withProgram(binary, async (machine) => {
        assert.equal((await machine.waitForExit()).code, 0);
        return textOf(await screenOfMachine(machine));
      }, Kind);
      assert.match(text, /^ {2}ST0=\+1\.000000000000000000E\+0000 {2}\(3FFF 8000000000000000\)$/m, text);
      assert.match(text, /^ {2}FCW=037F {2}FSW=3800 {2}FTW=3FFF {2}TOP=7 {2}MXCSR=00001F80$/m, text);
      assert.match(text, /^ {3}XMM0=00000000 00000000 00000000 40000000$/m, text);
    }
  });

  for (const demo of demos) {
    it(`${demo.program} agrees with its C++ twin`, async () => {
      const twinText = await screenText(join(kernels, `${demo.program}.elf`));
      const assemblyText = await withProgram(assembled(demo.program), async (machine) => {
        await machine.waitForExit();
        return textOf(await screenOfMachine(machine));
      });
      const bases = demo.data ? { twin: modelDataBase, assembly: dataBaseOfExample(demo.program) } : null;
      compareDumps(demo, dumpsOf(twinText), dumpsOf(assemblyText), bases);
    });
  }

  it('stringcopy dumps the same copy as its twin', async () => {
    const twinText = await screenText(join(kernels, 'stringcopy.elf'));
    const text = await withProgram(assembled('stringcopy'), async (machine) => {
      await machine.waitForExit();
      return textOf(await screenOfMachine(machine));
    });
    const header = /^Dump of offset (\w{8})/m;
    assert.equal(parseInt(header.exec(text)[1], 16), dataBaseOfExample('stringcopy') + 26);
    assert.equal(text.replace(header, ''), twinText.replace(header, ''));
  });
});
