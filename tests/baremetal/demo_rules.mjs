// The rules of the demonstrations' differential test, for a NASM
// demonstration run on the bare machine against its C++ twin: which fields of
// each dump the demonstration determines (registers or their low bits, those
// that hold an address of the data block, status flags). A register that
// holds an address is compared as its offset from its own program's
// data_base.
import assert from 'node:assert/strict';

const CF = 0x0001; const PF = 0x0004; const AF = 0x0010; const ZF = 0x0040; const SF = 0x0080; const OF = 0x0800;
const status = CF | PF | AF | ZF | SF | OF;
const all = 0xFFFFFFFF;
export const modelDataBase = 0x00404000;  // programs/demos/cpu_state.h
const fields = ['EAX', 'EBX', 'ECX', 'EDX', 'ESI', 'EDI', 'EBP', 'ESP', 'EIP', 'EFL'];

// At each dump, the registers (their masked bits; `address`: an address in
// the data block) and the status flags the demonstration determines.
const set = (field, mask, address = false) => ({ field, mask, address });
const loads = [set('EAX', all, true), set('EBX', all), set('ECX', all), set('EDX', all), set('ESI', all, true),
  set('EDI', all, true)];
export const demos = [
  { program: 'carryflags', data: false, dumps: [[[set('EAX', 0xFF)], 0], [[set('EAX', 0xFF)], status],
    [[set('EAX', 0xFF)], status]] },
  { program: 'incdec', data: false, dumps: [[[set('EAX', 0xFFFF)], status & ~CF], [[set('EAX', 0xFFFF)], status & ~CF]] },
  { program: 'expression', data: true, dumps: [[[set('EAX', all), set('EBX', all)], status]] },
  { program: 'offsetloads', data: true, dumps: [[loads, 0], [loads, 0]] },
  { program: 'arraysum', data: true, dumps: [[[set('EAX', all), set('ECX', all), set('EDI', all, true)], CF | SF | ZF | OF]] },
];

// The register dumps on a screen's text, each as its ten values.
export function dumpsOf(text) {
  const pattern = /^ {2}EAX=(\w{8}) {2}EBX=(\w{8}) {2}ECX=(\w{8}) {2}EDX=(\w{8})\n {2}ESI=(\w{8}) {2}EDI=(\w{8}) {2}EBP=(\w{8}) {2}ESP=(\w{8})\n {2}EIP=(\w{8}) {2}EFL=(\w{8}) {2}CF=[01] {2}SF=[01] {2}ZF=[01] {2}OF=[01]$/gm;
  return [...text.matchAll(pattern)].map((match) => Object.fromEntries(fields.map((f, i) => [f, parseInt(match[i + 1], 16)])));
}

export const hex = (value) => (value >>> 0).toString(16).toUpperCase().padStart(8, '0');

// Every field the demonstration determines the same in both runs; no step
// moves the stack pointer; each dump site has its own code address.
export function compareDumps({ data, dumps }, twin, assembly, bases) {
  assert.equal(twin.length, dumps.length, 'the twin\'s dumps');
  assert.equal(assembly.length, dumps.length, 'the NASM program\'s dumps');
  const base = data ? bases : { twin: 0, assembly: 0 };
  dumps.forEach(([registers, flags], d) => {
    for (const { field, mask, address } of registers) {
      const offset = (dump, origin) => hex(((dump[field] - (address ? origin : 0)) & mask) >>> 0);
      assert.equal(offset(assembly[d], base.assembly), offset(twin[d], base.twin), `dump ${d + 1}: ${field}`);
    }
    assert.equal(hex(assembly[d].EFL & flags), hex(twin[d].EFL & flags), `dump ${d + 1}: status flags`);
    assert.equal(hex(assembly[d].ESP), hex(assembly[0].ESP), `dump ${d + 1}: ESP`);
    for (let e = 0; e < d; ++e) assert.notEqual(assembly[d].EIP, assembly[e].EIP, `EIP of dumps ${e + 1}, ${d + 1}`);
  });
}
