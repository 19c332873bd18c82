// A module on the page's WASI host (web/wasi_host.js) in a thread of its own,
// as the page's worker runs it: started by host_runner.mjs with the module
// (its file, or compiled), its arguments and environment, and the shared
// memory. With a `seed`, each read and write takes a random part of what it
// asks, as a pipe may: the fuzzer's draws.
import { readFileSync } from 'node:fs';
import { parentPort, workerData } from 'node:worker_threads';

import { createHost, runInstance } from '../../web/wasi_host.js';

// A small generator of the seed's numbers (mulberry32).
export function randomOf(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Mostly the whole, often one byte, else anything between.
function partsOf(random) {
  return (count) => {
    const draw = random();
    if (draw < 0.4) return count;
    if (draw < 0.6) return 1;
    return 1 + Math.floor(random() * count);
  };
}

if (parentPort) {
  const { module, modulePath, args, env, shared, terminal, seed } = workerData;
  const random = seed === undefined ? null : randomOf(seed);
  const host = createHost({
    shared, args, env, terminal, post: (message, transfer) => parentPort.postMessage(message, transfer),
    ...(random ? { readAtMost: partsOf(random), writeAtMost: partsOf(random) } : {}),
  });
  let code = null;
  let failure = null;
  try {
    const compiled = module ?? await WebAssembly.compile(readFileSync(modulePath));
    code = runInstance(host, await WebAssembly.instantiate(compiled, host.imports));
  } catch (error) {
    failure = String(error);
  }
  parentPort.postMessage({ type: 'exit', code, failure });
}
