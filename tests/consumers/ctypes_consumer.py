"""console80's shared library from Python, through ctypes: the C interface
with no compiler in between. Writes through the library only (standard
output is the library's), reads one piped line with ReadSigned, and reads the
library's console_state record.

usage: python3 ctypes_consumer.py PATH/TO/libconsole80.so.2 < input
"""
import ctypes
import sys


class SignedInput(ctypes.Structure):
    _fields_ = [("value", ctypes.c_int32), ("valid", ctypes.c_bool)]


class ConsoleState(ctypes.Structure):
    _fields_ = [
        ("initialised", ctypes.c_uint8),
        ("input_handle", ctypes.c_ssize_t),
        ("output_handle", ctypes.c_ssize_t),
    ]


def load(path):
    library = ctypes.CDLL(path)
    signatures = {
        "PutText": ([ctypes.c_char_p], None),
        "PutNewline": ([], None),
        "PutSigned": ([ctypes.c_int32], None),
        "PutUnsigned": ([ctypes.c_uint32], None),
        "PutHex32": ([ctypes.c_uint32], None),
        "TextLength": ([ctypes.c_char_p], ctypes.c_uint32),
        "RandNext": ([], ctypes.c_uint32),
        "ReadSigned": ([], SignedInput),
    }
    for name, (arguments, result) in signatures.items():
        routine = getattr(library, name)
        routine.argtypes = arguments
        routine.restype = result
    return library


def main():
    console = load(sys.argv[1])
    console.PutText(b"ctypes: ")
    for value in (0, 7, -1, 2147483647, -2147483648):
        console.PutSigned(value)
        console.PutText(b" ")
    console.PutNewline()

    console.PutText(b"TextLength(\"console80\") = ")
    console.PutUnsigned(console.TextLength(b"console80"))
    console.PutNewline()

    console.PutText(b"RandNext: ")
    for _ in range(3):
        console.PutHex32(console.RandNext())
        console.PutText(b" ")
    console.PutNewline()

    console.PutText(b"Integer: ")
    entry = console.ReadSigned()
    console.PutText(b"value ")
    console.PutSigned(entry.value)
    console.PutText(b", valid" if entry.valid else b", not valid")
    state = ConsoleState.in_dll(console, "console_state")
    console.PutText(b"; console_state: initialised ")
    console.PutUnsigned(state.initialised)
    console.PutText(b", output handle ")
    console.PutUnsigned(state.output_handle)
    console.PutNewline()


if __name__ == "__main__":
    main()
