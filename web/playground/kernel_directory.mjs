// The playground kernel's directory (web/playground/run_program.S), read from
// the kernel's file, and what NASM is given of it: the program's origin and
// each routine's address, as constants a program calls.
const MARKER = 'console80 playground kernel 1';
const LOAD_ADDRESS = 0x100000;  // the file's first byte, loaded at 1 MiB
const NAME_BYTES = 24;

export function readDirectory(kernel) {
  const bytes = new Uint8Array(kernel);
  const marker = new TextEncoder().encode(MARKER);
  let at = -1;
  for (let i = 0; i + marker.length <= bytes.length && at < 0; i += 4) {
    if (marker.every((byte, j) => bytes[i + j] === byte) && bytes[i + marker.length] === 0) at = i;
  }
  if (at < 0) throw new Error('no playground directory in this kernel');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const area = view.getUint32(at + 32, true);
  const room = view.getUint32(at + 36, true);
  const count = view.getUint32(at + 40, true);
  const routines = [];
  for (let i = 0, entry = at + 44; i < count; ++i, entry += NAME_BYTES + 4) {
    const nameBytes = bytes.subarray(entry, entry + NAME_BYTES);
    const end = nameBytes.indexOf(0);
    routines.push({ name: new TextDecoder().decode(nameBytes.subarray(0, end < 0 ? NAME_BYTES : end)),
      address: view.getUint32(entry + NAME_BYTES, true) });
  }
  return { area, room, routines, loadAddress: LOAD_ADDRESS };
}

const hex = (value) => `0x${value.toString(16).toUpperCase().padStart(8, '0')}`;

// The file the page gives NASM before console80/console.inc: the program is
// 32-bit code at the area's address, starting with a jump to its main.
export function programPrelude({ area, routines }) {
  return [
    '; What the playground gives every program: where it runs, and the',
    "; addresses of the kernel's routines.",
    'bits 32',
    `org ${hex(area)}`,
    ...routines.map(({ name, address }) => `${name} equ ${hex(address)}`),
    'section .text',
    '        jmp main',
    '',
  ].join('\n');
}
