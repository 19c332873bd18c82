// Runs one console80 module under Node's own WASI, on this process's standard
// input, output and error as they are:
//   node web/wasi_run.mjs MODULE.wasm [ARGUMENT...]
// The module's exit code is this process's. Nothing of the environment is
// passed on: on a host's terminal, whose line mode a module cannot change,
// the module then leaves the lines to it (no TERM, no editing of its own).
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { WASI } from 'node:wasi';

const [modulePath, ...moduleArguments] = process.argv.slice(2);
if (!modulePath) {
  process.stderr.write('usage: node web/wasi_run.mjs MODULE.wasm [ARGUMENT...]\n');
  process.exit(2);
}
const wasi = new WASI({
  version: 'preview1',
  args: [basename(modulePath, '.wasm'), ...moduleArguments],
  env: {},
  returnOnExit: true,
});
const module = await WebAssembly.compile(readFileSync(modulePath));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
