// A module on the page's WASI host (web/wasi_host.js) in a thread of its own,
// as the page's worker runs it: started by host_runner.mjs with the module's
// file, its arguments and environment, and the shared memory.
import { readFileSync } from 'node:fs';
import { parentPort, workerData } from 'node:worker_threads';

import { createHost, runInstance } from '../../web/wasi_host.js';

const { modulePath, args, env, shared, terminal } = workerData;
const host = createHost({ shared, args, env, terminal, post: (message, transfer) => parentPort.postMessage(message, transfer) });
let code = null;
let failure = null;
try {
  const instance = await WebAssembly.instantiate(await WebAssembly.compile(readFileSync(modulePath)), host.imports);
  code = runInstance(host, instance);
} catch (error) {
  failure = String(error);
}
parentPort.postMessage({ type: 'exit', code, failure });
