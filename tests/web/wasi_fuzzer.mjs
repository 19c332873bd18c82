// A fuzzer of the page's WASI host (web/wasi_host.js) and the layer's reads
// and writes on it: the interactive programs, piped, on random input that
// arrives in random pieces at random moments (during the module's reads, its
// polls for waiting input, its writes), each read and write taking a random
// part of what it asks (fd_read, fd_write, poll_oneoff); what the module
// writes must be, byte for byte, what the POSIX build's program writes piped
// on the same input, and its exit code the same. Prints its rate; a failure
// prints the case and leaves it in build/fuzz/wasi_fuzzer-failure.json.
//   node tests/web/wasi_fuzzer.mjs [SECONDS]        (tools/test)
// with CONSOLE80_WASM_BIN and CONSOLE80_POSIX_BIN naming the two builds' bin folders.
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { randomOf } from './host_thread.mjs';
import { runOnHost } from './host_runner.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const wasmBin = process.env.CONSOLE80_WASM_BIN ?? join(source, 'build/wasm/bin');
const posixBin = process.env.CONSOLE80_POSIX_BIN ?? join(source, 'build/default/bin');
const seconds = Number(process.argv[2] ?? 30);
const programs = ['addtwo', 'addthrice', 'readten', 'randomints'];
// Several runs at a time: each waits on its own keys and output.
const PARALLEL = 4;

const pick = (random, list) => list[Math.floor(random() * list.length)];

// Pieces that reach the readers' rules: numbers short and long, signs, hex,
// words, blanks, every line end, editing and escape bytes, UTF-8, any byte.
function inputOf(random) {
  const pieces = () => [
    String(Math.floor(random() * 100000)), '-', '+', '0x', 'fF', ' ', '\t', 'x', '12', '2147483647', '2147483648',
    '-2147483648', '99999999999', '\n', '\r\n', '\r', '\n\n', '\x1b[A', '\x7f', '\x04', '\x03', 'é', '€',
    '1'.repeat(1 + Math.floor(random() * 200)), String.fromCharCode(Math.floor(random() * 256)),
  ];
  const count = Math.floor(random() * 40);
  let text = '';
  for (let i = 0; i < count; ++i) text += pick(random, pieces());
  return Buffer.from(text, random() < 0.5 ? 'utf8' : 'latin1');
}

function posixRun(program, input) {
  return new Promise((done, fail) => {
    const child = spawn(join(posixBin, program), [], { stdio: ['pipe', 'pipe', 'ignore'], env: { TERM: 'xterm', LANG: 'C.UTF-8' } });
    const output = [];
    child.stdout.on('data', (chunk) => output.push(chunk));
    child.on('error', fail);
    child.on('close', (code) => done({ code, output: Buffer.concat(output) }));
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

// The input in random pieces, each put into the ring after a random wait of
// 0 to 3 ms or at the module's next wait for keys; then the end of input.
async function moduleRun(module, program, input, random, seed) {
  const run = runOnHost(module, { args: [program], terminal: false, seed });
  try {
    let at = 0;
    while (at < input.length) {
      const size = 1 + Math.floor(random() * Math.min(input.length - at, random() < 0.2 ? 4096 : 16));
      const waits = run.waits;
      if (random() < 0.3) await run.until((r) => r.waits > waits || r.exited !== null);
      else await new Promise((done) => { setTimeout(done, Math.floor(random() * 4)); });
      at += run.put(input.subarray(at, at + size));
    }
    run.end();
    // A module that never ends is a failure too; a minute is far past any
    // run here, even on a loaded machine.
    let hung;
    const { code, failure } = await Promise.race([run.exit, new Promise((done) => {
      hung = setTimeout(() => done({ code: null, failure: 'no end within 60 s' }), 60000);
    })]);
    clearTimeout(hung);
    return { code, failure, output: run.output() };
  } finally {
    await run.terminate();
  }
}

const modules = new Map();
for (const program of programs) {
  modules.set(program, await WebAssembly.compile(readFileSync(join(wasmBin, `${program}.wasm`))));
}

const started = Date.now();
const master = randomOf(Number(process.env.CONSOLE80_FUZZ_SEED ?? Date.now() % 2147483647));
let runs = 0;
let failed = null;

async function worker() {
  while (!failed && Date.now() - started < seconds * 1000) {
    const seed = Math.floor(master() * 2147483647);
    const random = randomOf(seed);
    const program = pick(random, programs);
    const input = inputOf(random);
    const [expected, got] = await Promise.all([posixRun(program, input), moduleRun(modules.get(program), program, input, random, seed)]);
    runs += 1;
    if (got.failure || got.code !== expected.code || !got.output.equals(expected.output)) {
      failed = {
        seed, program, input: input.toString('latin1'), expected: { code: expected.code, output: expected.output.toString('latin1') },
        got: { code: got.code, failure: got.failure, output: got.output.toString('latin1') },
      };
    }
  }
}

await Promise.all(Array.from({ length: PARALLEL }, worker));
const took = (Date.now() - started) / 1000;
if (failed) {
  const folder = join(source, 'build/fuzz');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'wasi_fuzzer-failure.json'), `${JSON.stringify(failed, null, 2)}\n`);
  console.log(`wasi_fuzzer: FAILED after ${runs} runs: ${failed.program} on ${JSON.stringify(failed.input)} (seed ${failed.seed})`);
  const { expected, got } = failed;
  let from = 0;
  while (from < expected.output.length && expected.output[from] === got.output[from]) ++from;
  const around = (text) => JSON.stringify(text.slice(Math.max(0, from - 40), from + 80));
  console.log(`  the outputs differ from byte ${from} on (of ${expected.output.length} and ${got.output.length})`);
  console.log(`  the POSIX build: exit ${expected.code}, ...${around(expected.output)}...`);
  console.log(`  the module:      exit ${got.code}${got.failure ? ` (${got.failure})` : ''}, ...${around(got.output)}...`);
  console.log('  (build/fuzz/wasi_fuzzer-failure.json)');
  process.exit(1);
}
console.log(`wasi_fuzzer: ${runs} runs in ${took.toFixed(0)} s, ${(runs / took).toFixed(1)} per second, `
  + `the module's bytes and exit code those of the POSIX build in each`);
