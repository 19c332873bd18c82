// What the playground's tests share: the built site's NASM module, kernel and
// includes; programs assembled as the page assembles them; a program run in
// the playground's kernel under QEMU; and the page in a headless Chromium.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { assemble } from '../../web/playground/assembler.mjs';
import { readDirectory } from '../../web/playground/kernel_directory.mjs';
import { Machine } from '../baremetal/qemu_machine.mjs';
import { vgaScreen } from '../baremetal/vga_screen.mjs';

export const source = resolve(fileURLToPath(import.meta.url), '../../..');
export const playgroundSite = join(process.env.CONSOLE80_WEB_SITE ?? join(source, 'build/web/site'), 'playground');
// The build's own kernel where CTest says so, else the site's.
export const kernelPath = process.env.CONSOLE80_PLAYGROUND_KERNEL ?? join(playgroundSite, 'playground.elf');

export const nasm = new WebAssembly.Module(readFileSync(join(playgroundSite, 'nasm.wasm')));
export const directory = readDirectory(readFileSync(kernelPath));
const includeFolder = join(playgroundSite, 'include/console80');
export const includes = new Map(JSON.parse(readFileSync(join(includeFolder, 'index.json'), 'utf8')).map((name) =>
  [name, readFileSync(join(includeFolder, name), 'utf8')]));
export const exampleSource = (name) => readFileSync(join(playgroundSite, 'examples', `${name}.asm`), 'utf8');
export const examples = JSON.parse(readFileSync(join(playgroundSite, 'examples/index.json'), 'utf8'));

export const assembleSource = (text) => assemble(nasm, { source: text, includes, directory });

// Boots the playground's kernel under QEMU (or the emulator of Kind) with the
// program as its module; run(machine) does what the test does with it, then
// the machine is closed.
export async function withProgram(binary, run, Kind = null) {
  const folder = mkdtempSync(join(tmpdir(), 'console80-playground-'));
  const program = join(folder, 'program.bin');
  writeFileSync(program, binary);
  const machine = await (Kind ?? Machine).boot(kernelPath, { initrd: program });
  try {
    return await run(machine);
  } finally {
    await machine.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

export const screenOfMachine = async (machine) => vgaScreen(await machine.videoMemory(), await machine.cursorOffset());
export const textOf = (screen) => screen.rows.map((row) => row.slice(0, -1)).join('\n');
