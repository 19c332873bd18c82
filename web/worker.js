// Runs one console80 module, a plain WASI (preview 1) program, in this worker:
// the WASI calls it makes are answered by wasi_host.js, whose waits block
// this worker and never the page. The page starts it with the module's
// address, its name and the shared memory, and hears of every output, wait,
// room in the ring, the start and the end.
import { createHost, runInstance } from './wasi_host.js';

// A module that cannot be fetched says why, in the page's words.
async function compile(moduleUrl) {
  let response;
  try {
    response = await fetch(moduleUrl);
  } catch (error) {
    return { problem: 'unreachable', detail: String(error) };
  }
  if (response.status === 404) return { problem: 'missing' };
  if (!response.ok) return { problem: 'unreachable', detail: `${response.status} ${response.statusText}` };
  try {
    return { module: await WebAssembly.compile(await response.arrayBuffer()) };
  } catch (error) {
    return { problem: 'invalid', detail: String(error) };
  }
}

async function run({ moduleUrl, name, shared, environment }) {
  const { module, problem, detail } = await compile(moduleUrl);
  if (!module) {
    postMessage({ type: 'unavailable', problem, detail });
    return;
  }
  const host = createHost({ shared, args: [name], env: environment, post: (message, transfer) => postMessage(message, transfer) });
  let code = null;
  let failure = null;
  try {
    const instance = await WebAssembly.instantiate(module, host.imports);
    postMessage({ type: 'started' });
    code = runInstance(host, instance);
  } catch (error) {
    failure = String(error);
  }
  postMessage({ type: 'exit', code, failure });
}

self.onmessage = ({ data }) => {
  if (data.type === 'start') run(data);
};
