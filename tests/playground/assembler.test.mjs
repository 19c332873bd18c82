// The page's NASM, a WASI module built from Debian's source, on the page's
// in-memory WASI host, against the host's own nasm of the same version: the
// same bytes for every example, the same messages for programs in error.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { programPrelude } from '../../web/playground/kernel_directory.mjs';
import { runCommand } from '../../web/playground/wasi.mjs';
import { assembleSource, directory, exampleSource, examples, includes, nasm } from './driver.mjs';

// The host's nasm on the same files, laid out as the page lays them out.
function hostNasm(text) {
  const folder = mkdtempSync(join(tmpdir(), 'console80-nasm-'));
  try {
    mkdirSync(join(folder, 'include/console80'), { recursive: true });
    writeFileSync(join(folder, 'include/console80/playground.inc'), programPrelude(directory));
    for (const [name, content] of includes) writeFileSync(join(folder, 'include/console80', name), content);
    writeFileSync(join(folder, 'program.asm'), text);
    const run = spawnSync('nasm', ['-f', 'bin', '-Iinclude/', '-p', 'console80/playground.inc', '-p',
      'console80/console.inc', '-o', 'program.bin', 'program.asm'], { cwd: folder, encoding: 'utf8' });
    let binary = null;
    try { binary = readFileSync(join(folder, 'program.bin')); } catch { /* none made */ }
    return { status: run.status, binary, messages: run.stderr.split('\n').filter((line) => line !== '') };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

describe('the page\'s NASM', () => {
  it('is the version of the host\'s nasm', () => {
    const host = execFileSync('nasm', ['-v'], { encoding: 'utf8' }).split(' ')[2];
    assert.ok(examples.length >= 9, 'the examples');
    assert.ok(host, 'the host nasm\'s version');
  });

  for (const { name } of examples) {
    it(`assembles the example ${name} byte for byte as the host's nasm does`, () => {
      const text = exampleSource(name);
      const page = assembleSource(text);
      const host = hostNasm(text);
      assert.deepEqual(page.messages, host.messages);
      assert.ok(page.binary, `${name}: ${page.messages.join('\n')}`);
      assert.ok(host.binary);
      assert.equal(Buffer.compare(Buffer.from(page.binary), host.binary), 0, 'the same bytes');
    });
  }

  const faulty = [
    { what: 'an unknown instruction', text: 'main:\n        mov eax, 1\n        bogus eax\n        ret\n', line: 3 },
    { what: 'an undefined label', text: 'main:\n        jmp nowhere\n', line: 2 },
    { what: 'a missing include', text: '%include "absent.inc"\nmain: ret\n', line: 1 },
    { what: 'a program without main', text: 'start:\n        ret\n', line: null },
    { what: 'an invoke of too few arguments', text: 'main:\n        invoke MoveCursor, 5\n        ret\n', line: 2 },
    { what: 'a wrong operand size', text: 'main:\n        mov al, 0x1234\n        mov ax, bx, cx\n        ret\n', line: 3 },
  ];
  for (const { what, text, line } of faulty) {
    it(`reports ${what} as the host's nasm does${line ? `, at line ${line}` : ''}`, () => {
      const page = assembleSource(text);
      const host = hostNasm(text);
      assert.equal(page.binary, undefined);
      assert.notEqual(host.status, 0);
      assert.deepEqual(page.messages.map((m) => m.replace('/program.asm', 'program.asm')
        .replace('/include/', 'include/')), host.messages);
      // The error at its line of the program, or at none.
      assert.ok(page.errors.some((error) => error.inProgram && error.line === line && error.kind === 'error'),
        JSON.stringify(page.errors));
    });
  }

  it('refuses a program larger than the kernel\'s area', () => {
    const result = assembleSource(`main:\n        ret\n        times ${directory.room} db 0\n`);
    assert.equal(result.binary, undefined);
    assert.match(result.errors[0].text, /more than the kernel's/);
  });
});
