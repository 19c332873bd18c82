// Every program as a WASI module under Node's own WASI, piped, against the
// POSIX build of the same program on the same input: the same bytes on
// standard output, nothing on standard error, and exit code 0.
//   node --test tests/web/piped_bytes.test.mjs
// with CONSOLE80_WASM_BIN (the modules) and CONSOLE80_POSIX_BIN (the POSIX
// programs) naming the two builds' bin folders.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const wasmBin = process.env.CONSOLE80_WASM_BIN ?? join(source, 'build/wasm/bin');
const posixBin = process.env.CONSOLE80_POSIX_BIN ?? join(source, 'build/default/bin');
const runner = join(source, 'web/wasi_run.mjs');
// Node before 20 has its WASI behind a flag.
const wasiFlags = Number(process.versions.node.split('.')[0]) < 20 ? ['--experimental-wasi-unstable-preview1'] : [];

const lines = (...entries) => entries.map((entry) => `${entry}\n`).join('');
const digits = (count) => '1234567890'.repeat(Math.ceil(count / 10)).slice(0, count);

// Inputs that reach every reader's rules: a plain script, the end of input at
// any point, CR LF line ends, a rejected entry, entries too long for a read or
// for the line buffer, hexadecimal, overflow.
const cases = [
  ...['carryflags', 'incdec', 'expression', 'offsetloads', 'arraysum', 'stringcopy', 'colorname',
    'colormatrix', 'randomletters', 'randomplaces'].map((program) => ({ program, input: '' })),
  { program: 'addtwo', input: lines('12', '-5') },
  { program: 'addtwo', input: '12\n-5' },
  { program: 'addtwo', input: '' },
  { program: 'addtwo', input: lines('12') },
  { program: 'addtwo', input: lines('+x', '5') },
  { program: 'addtwo', input: '12\r\n-5\r\n' },
  { program: 'addtwo', input: lines('2147483647', '1') },
  { program: 'addtwo', input: lines('99999999999', '-2147483648') },
  { program: 'addtwo', input: lines(digits(85), '7') },
  { program: 'addtwo', input: lines(digits(200), '7') },
  { program: 'addtwo', input: lines(digits(5000)) },
  { program: 'addtwo', input: '\x1b[A12\x7f\t3\n\x04-5\n' },
  { program: 'addthrice', input: lines('12', '-5', '', '-10', '4', '', '7', '35', '') },
  { program: 'addthrice', input: lines('1', '2', 'x', '', '3', '4') },
  { program: 'addthrice', input: '' },
  { program: 'readten', input: lines('1', '-2', '3', '', '45', '-6', '7', '8', '9', '10') },
  { program: 'readten', input: lines('5', '-6') },
  { program: 'readten', input: '' },
  { program: 'readten', input: lines(' 12', '+0', '-0', '1 2', '0x10', 'h', '--1', '+', '-', '007') },
  { program: 'randomints', input: lines('') },
  { program: 'randomints', input: '' },
];

function run(command, args, input) {
  return new Promise((done, fail) => {
    // The tests' own terminal, whatever the caller's (a pipe takes none of it).
    const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'], env: { TERM: 'xterm', LANG: 'C.UTF-8' } });
    const output = [];
    const errors = [];
    child.stdout.on('data', (chunk) => output.push(chunk));
    child.stderr.on('data', (chunk) => errors.push(chunk));
    child.on('error', fail);
    child.on('close', (code, signal) =>
      done({ code, signal, output: Buffer.concat(output), errors: Buffer.concat(errors).toString() }));
    child.stdin.on('error', () => {});  // a program may end before it has read everything
    child.stdin.end(input);
  });
}

const visible = (input) => JSON.stringify(input.length > 40 ? `${input.slice(0, 40)}...` : input);

describe('a module piped under WASI writes what the POSIX program writes piped', { concurrency: 4 }, () => {
  for (const { program, input } of cases) {
    test(`${program} on ${visible(input)}`, async () => {
      const posixProgram = join(posixBin, program);
      const module = join(wasmBin, `${program}.wasm`);
      assert.ok(existsSync(posixProgram), `no POSIX build of ${program} in ${posixBin}`);
      assert.ok(existsSync(module), `no module of ${program} in ${wasmBin}`);
      const started = performance.now();
      const [posix, wasm] = await Promise.all([
        run(posixProgram, [], input),
        run(process.execPath, [...wasiFlags, '--no-warnings', runner, module], input).then((result) => {
          result.ms = performance.now() - started;
          return result;
        }),
      ]);
      // randomplaces' 100 pauses of 300 ms take their real time.
      if (program === 'randomplaces') assert.ok(wasm.ms >= 30000, `randomplaces ran for ${wasm.ms} ms`);
      assert.equal(posix.code, 0, `the POSIX ${program} ended with ${posix.code ?? posix.signal}`);
      assert.equal(wasm.errors, '');
      assert.equal(wasm.code, 0);
      assert.equal(wasm.output.toString('latin1'), posix.output.toString('latin1'));
    });
  }
});

describe('a module is a plain WASI program', () => {
  for (const program of new Set(cases.map((c) => c.program))) {
    test(`${program} imports nothing but WASI preview 1, and exports its start and memory`, async () => {
      const module = await WebAssembly.compile(readFileSync(join(wasmBin, `${program}.wasm`)));
      const imports = WebAssembly.Module.imports(module);
      assert.ok(imports.length > 0);
      assert.deepEqual(imports.filter((entry) => entry.module !== 'wasi_snapshot_preview1'), []);
      const exports = WebAssembly.Module.exports(module).map((entry) => entry.name).sort();
      assert.deepEqual(exports, ['_start', 'memory']);
    });
  }
});
