// A learner's program assembled by NASM (a WASI module built from Debian's
// source package) in memory: nasm -f bin, with console80/console.inc and the
// kernel's prelude (kernel_directory.mjs) given before the program, so that
// the program's own line numbers stand in NASM's messages.
import { programPrelude } from './kernel_directory.mjs';
import { runCommand } from './wasi.mjs';

const PROGRAM = '/program.asm';
const OUTPUT = '/program.bin';

// includes: a Map of names under console80/ (console.inc, invoke.inc) to
// their text. Gives { binary, errors, messages }, without binary when NASM
// refused the program: errors are NASM's messages by file and line.
export function assemble(nasm, { source, includes, directory }) {
  const encoder = new TextEncoder();
  const files = new Map([[PROGRAM, encoder.encode(source)],
    ['/include/console80/playground.inc', encoder.encode(programPrelude(directory))]]);
  for (const [name, text] of includes) files.set(`/include/console80/${name}`, encoder.encode(text));
  const { code, stderr } = runCommand(nasm, {
    args: ['nasm', '-f', 'bin', '-I/include/', '-p', 'console80/playground.inc', '-p', 'console80/console.inc',
      '-o', OUTPUT, PROGRAM],
    files,
  });
  const messages = stderr.split('\n').filter((line) => line !== '');
  // NASM's form: FILE:LINE: error: TEXT (and warnings the same); FILE:
  // error: TEXT for what belongs to no line (a symbol never defined).
  const errors = messages.map((message) => /^([^:]*):(?:(\d+):)? (error|warning|fatal): (.*)$/.exec(message))
    .filter(Boolean).map(([, file, line, kind, text]) => ({ file, line: line === undefined ? null : Number(line),
      kind, text, inProgram: file === PROGRAM }));
  const binary = files.get(OUTPUT);
  if (code !== 0 || !binary) return { errors, messages };
  if (binary.length > directory.room) {
    return { errors: [{ line: 0, kind: 'error', text: `the program is ${binary.length} bytes, more than the`
      + ` kernel's ${directory.room}`, inProgram: false }], messages };
  }
  return { binary, errors, messages };
}
