#!/usr/bin/env python3
"""Writes a corpus of invoke calls drawn at random, for NASM and for GNU as.

Each case is one routine of one invoke line: a routine of the library that
prints its argument, and the argument in a form drawn from those a learner
writes: a register of any width (a pair of them for a 64-bit parameter on
i386), a constant, memory through any base register with or without an
index and a size, the stack pointer or memory through it after pushes. The
case also says what every register holds before the call and what the
routine must print; the test (invoke_corpus_test.cpp) runs each case from
machines of every flag and alignment and checks the text and that every
register and flag is kept.

    invoke_corpus.py --bits 64|32 --windows 0|1 (--seed N | --seed-file F) --count N OUTDIR

writes OUTDIR/invoke_corpus.asm, invoke_corpus_gas.S and invoke_corpus_cases.h.
"""
import argparse
import pathlib
import random

REGISTERS64 = ["rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp",
               "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"]
REGISTERS32 = ["eax", "ebx", "ecx", "edx", "esi", "edi", "ebp", "esp",
               "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"]
REGISTERS16 = ["ax", "bx", "cx", "dx", "si", "di", "bp", "sp",
               "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"]
REGISTERS8 = ["al", "bl", "cl", "dl", "sil", "dil", "bpl", "spl",
              "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"]
HIGH8 = {"ah": 0, "bh": 1, "ch": 2, "dh": 3}
STACK = 7

# The routines that print their one argument: kind, width in bits, format.
ROUTINES = {
    "PutHex32": ("u", 32, lambda v: "%08X" % v),
    "PutHex8": ("u", 32, lambda v: "%02X" % (v & 0xFF)),
    "PutUnsigned": ("u", 32, lambda v: "%d" % v),
    "PutSigned": ("s", 32, lambda v: ("-%d" % -v) if v < 0 else "+%d" % v),
    "PutChar": ("c", 32, lambda v: "\\x%02X" % (v & 0xFF)),
    "PutHex64": ("U", 64, lambda v: "%016X" % v),
    "PutUnsigned64": ("U", 64, lambda v: "%d" % v),
    "PutSigned64": ("S", 64, lambda v: ("-%d" % -v) if v < 0 else "+%d" % v),
}
SIZE_WORDS = {8: "byte", 16: "word", 32: "dword", 64: "qword"}


def widened(value, width, kind, parameter_width):
    """value, an operand of width bits, as the parameter gets it, as C widens it."""
    value &= (1 << width) - 1
    if width > parameter_width:
        value &= (1 << parameter_width) - 1
        width = parameter_width
    signed = kind in "sS"
    if signed and value >> (width - 1):
        value -= 1 << width
    if signed:
        if value >= 1 << (parameter_width - 1):
            value -= 1 << parameter_width
        return value
    return value & ((1 << parameter_width) - 1)


class Corpus:
    def __init__(self, bits, windows, seed):
        self.bits = bits
        self.windows = windows
        self.random = random.Random(seed)
        self.data = bytes(self.random.randrange(256) for _ in range(64))
        self.cases = []

    def register_names(self):
        return 16 if self.bits == 64 else 8

    def value_bits(self):
        return self.random.choice([
            self.random.getrandbits(64),
            self.random.getrandbits(8),
            (1 << 64) - 1 - self.random.getrandbits(8),
            0x80 << 8 * self.random.randrange(8),
        ])

    def case(self, index):
        r = self.random
        routine = r.choice([n for n in ROUTINES])
        kind, parameter_width, _ = ROUTINES[routine]
        registers = [r.getrandbits(self.bits) for _ in range(16)]
        case = {"routine": routine, "registers": registers, "base": -1, "bias": 0,
                "index": -1, "index_value": 0, "pushes": [], "stack_pointer": False}
        forms = ["register", "constant", "memory", "stack"]
        form = r.choice(forms)
        if form == "register":
            self.register_form(case, kind, parameter_width)
        elif form == "constant":
            self.constant_form(case, kind, parameter_width)
        elif form == "memory":
            self.memory_form(case, kind, parameter_width)
        else:
            self.stack_form(case, kind, parameter_width)
        case["name"] = "%s %s" % (case["routine"], case["nasm"])
        self.cases.append(case)

    def register_form(self, case, kind, parameter_width):
        r = self.random
        count = self.register_names()
        if self.bits == 32 and parameter_width == 64 and r.random() < 0.4:
            high, low = r.sample([0, 1, 2, 3, 4, 5, 6], 2)
            value = (case["registers"][high] << 32) | case["registers"][low]
            case["nasm"] = "%s:%s" % (REGISTERS32[high], REGISTERS32[low])
            case["gas"] = "%%%s:%%%s" % (REGISTERS32[high], REGISTERS32[low])
            case["value"] = widened(value, 64, kind, 64)
            return
        widths = [8, 16, 32] + ([64] if self.bits == 64 else [])
        width = r.choice(widths)
        if width == 8 and r.random() < 0.3:
            name = r.choice(list(HIGH8))
            number = HIGH8[name]
            value = case["registers"][number] >> 8
        else:
            number = r.choice([n for n in range(count) if n != STACK])
            name = {8: REGISTERS8, 16: REGISTERS16, 32: REGISTERS32, 64: REGISTERS64}[width][number]
            if self.bits == 32 and width == 8 and number >= 4:
                number = r.choice([0, 1, 2, 3])
                name = REGISTERS8[number]
            value = case["registers"][number]
        case["nasm"] = name
        case["gas"] = "%" + name
        case["value"] = widened(value, width, kind, parameter_width)

    def constant_form(self, case, kind, parameter_width):
        r = self.random
        width = parameter_width
        if self.bits == 32 and parameter_width == 64:
            width = 32  # GNU as on i386 takes a constant of 32 bits, widened
        value = r.getrandbits(width) if r.random() < 0.7 else r.getrandbits(7)
        if kind in "sS":
            signed = value - (1 << width) if value >> (width - 1) else value
            text = "%d" % signed
        else:
            text = "0x%X" % value
        case["nasm"] = text
        case["gas"] = "$" + text
        case["value"] = widened(value, width, kind, parameter_width)

    def memory_form(self, case, kind, parameter_width):
        r = self.random
        count = self.register_names()
        sizes = [8, 16, 32] + ([64] if self.bits == 64 or parameter_width == 64 else [])
        size = r.choice(sizes)
        given = r.random() < 0.8 or size not in (32, parameter_width)
        if not given:
            size = 32 if parameter_width == 32 else 64
        offset = r.randrange(0, 64 - size // 8 + 1)
        value = int.from_bytes(self.data[offset:offset + size // 8], "little")
        base = r.choice([n for n in range(count) if n != STACK])
        bias = r.randrange(-16, 17)
        case["base"], case["bias"] = base, bias
        names = REGISTERS64 if self.bits == 64 else REGISTERS32
        address = offset - bias
        inner_nasm = names[base]
        inner_gas = "%" + names[base]
        if r.random() < 0.5:
            index = r.choice([n for n in range(count) if n not in (STACK, base)])
            scale = r.choice([1, 2, 4, 8])
            index_value = r.randrange(0, 4)
            case["index"], case["index_value"] = index, index_value
            address -= scale * index_value
            inner_nasm += " + %s*%d" % (names[index], scale)
            inner_gas += ",%%%s,%d" % (names[index], scale)
        sign = "+" if address >= 0 else "-"
        size_word = SIZE_WORDS[size] + " " if given else ""
        case["nasm"] = "%s[%s %s %d]" % (size_word, inner_nasm, sign, abs(address))
        # 0-8 rather than -8 after a size: clang's assembler reads "byte -8" as one
        # expression
        displacement = "%d" % address if address >= 0 or not size_word else "0%d" % address
        case["gas"] = "%s%s(%s)" % (size_word, displacement, inner_gas)
        case["value"] = widened(value, size, kind, parameter_width)

    def stack_form(self, case, kind, parameter_width):
        r = self.random
        word = self.bits // 8
        pushes = [r.getrandbits(31) for _ in range(r.randrange(1, 4))]
        case["pushes"] = pushes
        if r.random() < 0.2:
            # the stack pointer itself, as on the invoke line
            case["routine"] = "PutHex64" if self.bits == 64 and r.random() < 0.5 else "PutHex32"
            name = "rsp" if self.bits == 64 else "esp"
            case["nasm"] = name
            case["gas"] = "%" + name
            case["stack_pointer"] = True
            case["value"] = 0
            return
        # the pushed words lie in reverse order above the stack pointer
        slot = r.randrange(len(pushes))
        value = pushes[len(pushes) - 1 - slot]
        sp = "rsp" if self.bits == 64 else "esp"
        size = 32
        size_word = ""
        if r.random() < 0.4:
            size = r.choice([8, 16, 32])
            size_word = SIZE_WORDS[size] + " "
        elif parameter_width == 64:
            size = 64 if self.bits == 64 else 32
            size_word = "dword " if self.bits == 32 else ""
        if r.random() < 0.4:
            index = r.choice([n for n in range(self.register_names()) if n != STACK])
            case["index"], case["index_value"] = index, slot
            names = REGISTERS64 if self.bits == 64 else REGISTERS32
            case["nasm"] = "%s[%s + %s*%d]" % (size_word, sp, names[index], word)
            case["gas"] = "%s(%%%s,%%%s,%d)" % (size_word, sp, names[index], word)
        else:
            case["nasm"] = "%s[%s + %d]" % (size_word, sp, slot * word)
            case["gas"] = "%s%d(%%%s)" % (size_word, slot * word, sp)
        case["value"] = widened(value, size, kind, parameter_width)

    def expected(self, case):
        if case["stack_pointer"]:
            return None
        _, _, show = ROUTINES[case["routine"]]
        return show(case["value"])

    def nasm(self):
        lines = ['; Drawn by invoke_corpus.py: one invoke a routine.',
                 '%include "console80/console.inc"', "section .text"]
        for n, case in enumerate(self.cases):
            name = "%scorpus_nasm_%d" % ("_" if self.windows and self.bits == 32 else "", n)
            lines += ["global " + name, name + ":"]
            for value in case["pushes"]:
                lines.append("        push %d" % value)
            lines.append("        invoke %s, %s" % (case["routine"], case["nasm"]))
            if case["pushes"]:
                sp = "rsp" if self.bits == 64 else "esp"
                lines.append("        lea %s, [%s + %d]" % (sp, sp, len(case["pushes"]) * self.bits // 8))
            lines.append("        ret")
        return "\n".join(lines) + "\n"

    def gas(self):
        prefix = "_" if self.windows and self.bits == 32 else ""
        push = "pushq" if self.bits == 64 else "pushl"
        lea = "leaq" if self.bits == 64 else "leal"
        sp = "%rsp" if self.bits == 64 else "%esp"
        lines = ["/* Drawn by invoke_corpus.py: one invoke a routine. */",
                 "#include <console80/console-gas.inc>", "        .text"]
        for n, case in enumerate(self.cases):
            name = "%scorpus_gas_%d" % (prefix, n)
            lines += ["        .globl " + name, name + ":"]
            for value in case["pushes"]:
                lines.append("        %s $%d" % (push, value))
            lines.append("        invoke %s, %s" % (case["routine"], case["gas"]))
            if case["pushes"]:
                lines.append("        %s %d(%s), %s" % (lea, len(case["pushes"]) * self.bits // 8, sp, sp))
            lines.append("        ret")
        return "\n".join(lines) + "\n"

    def cases_header(self):
        lines = ["// Drawn by invoke_corpus.py: each case's routines, registers and text.",
                 "#pragma once", "#include <cstdint>", 'extern "C" {']
        for n in range(len(self.cases)):
            lines.append("void corpus_nasm_%d(void);" % n)
            lines.append("void corpus_gas_%d(void);" % n)
        lines.append("}")
        lines.append("// What the memory operands read, through a base register set to it.")
        lines.append("inline const unsigned char corpus_data[64] = {%s};" % ", ".join(str(b) for b in self.data))
        lines.append("inline const CorpusCase corpus_cases[] = {")
        for n, case in enumerate(self.cases):
            expected = self.expected(case)
            registers = ", ".join("0x%XULL" % v for v in case["registers"])
            length = 1 if case["routine"] == "PutChar" else len(expected or "")
            lines.append('    {"%s", corpus_nasm_%d, corpus_gas_%d, {%s}, %d, %d, %d, %d, %d, %s, %s, %d},' % (
                case["name"].replace('"', '\\"'), n, n, registers, case["base"], case["bias"],
                case["index"], case["index_value"], len(case["pushes"]),
                "true" if case["stack_pointer"] else "false",
                '"%s"' % expected if expected is not None else "nullptr", length))
        lines.append("};")
        return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bits", type=int, choices=[32, 64], required=True)
    parser.add_argument("--windows", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--seed-file", type=pathlib.Path, help="a file holding the seed, if any")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("out", type=pathlib.Path)
    args = parser.parse_args()
    seed = args.seed
    if args.seed_file:
        seed = int(args.seed_file.read_text().strip() or "1") if args.seed_file.exists() else 1
    corpus = Corpus(args.bits, args.windows, seed)
    for n in range(args.count):
        corpus.case(n)
    args.out.mkdir(parents=True, exist_ok=True)
    (args.out / "invoke_corpus.asm").write_text(corpus.nasm())
    (args.out / "invoke_corpus_gas.S").write_text(corpus.gas())
    (args.out / "invoke_corpus_cases.h").write_text(corpus.cases_header())


if __name__ == "__main__":
    main()
