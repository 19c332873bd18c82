// Console support library: text output, numbers, line and key input, integer
// input, random numbers and clock, register and memory dumps, text utilities.
//
// Every routine is a plain function on static storage: nothing is allocated,
// nothing is thrown, and a write the platform refuses is silently without
// effect. Texts are NUL-terminated 8-bit strings written byte for byte; a line
// break is CR LF. The console is initialised lazily by the first routine that
// needs it. Held output (on a pipe or a file) is written out at exit: a program
// ends by returning from main or calling exit().
//
// The library is for one thread. A signal handler may call PutText,
// PutNewline, PutChar, MoveCursor, SetTextAttribute, ClearScreen and PauseMs,
// and no other routine: what it writes during one of the program's output
// calls comes out right after that call, whole, and errno is left as found.
// The number routines, the dumps and the input routines share static buffers
// with the program's own calls.
//
// One header for C (C99 or later) and C++ (C++17 or later): the same
// declarations, the same records and the same link names in both.
#ifndef CONSOLE80_CONSOLE_H
#define CONSOLE80_CONSOLE_H

// This header's release. CONSOLE80_VERSION is MAJOR * 10000 + MINOR * 100 +
// PATCH, one number to compare: #if CONSOLE80_VERSION >= 20100 holds from 2.1.0
// on. The build takes its version from these lines, so the CMake package,
// pkg-config and the Debian packages say the same.
#define CONSOLE80_VERSION_MAJOR 2
#define CONSOLE80_VERSION_MINOR 2
#define CONSOLE80_VERSION_PATCH 0
#define CONSOLE80_VERSION \
    (CONSOLE80_VERSION_MAJOR * 10000 + CONSOLE80_VERSION_MINOR * 100 + CONSOLE80_VERSION_PATCH)

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

// What the library exports. A shared build exports these names alone; on
// Windows a program that links the DLL defines CONSOLE80_SHARED (the CMake
// package does so itself).
#if defined(_WIN32)
#if defined(CONSOLE80_BUILDING_SHARED)
#define CONSOLE80_API __declspec(dllexport)
#elif defined(CONSOLE80_SHARED)
#define CONSOLE80_API __declspec(dllimport)
#else
#define CONSOLE80_API
#endif
#elif defined(__GNUC__)
#define CONSOLE80_API __attribute__((visibility("default")))
#else
#define CONSOLE80_API
#endif

// The two helpers below are inline in both languages, constexpr in C++.
#ifdef __cplusplus
#define CONSOLE80_INLINE constexpr
#else
#define CONSOLE80_INLINE static inline
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- Output

// A standard handle, as the platform's console operations take it.
#if defined(_WIN32)
typedef void* ConsoleHandle;
#else
typedef intptr_t ConsoleHandle;
#endif

// The process's one console state; all zero at start.
typedef struct ConsoleState {
    uint8_t initialised;          // 0 until InitConsole has run, then 1 for good
    ConsoleHandle input_handle;   // written only by InitConsole
    ConsoleHandle output_handle;  // written by InitConsole and SetTextAttribute
} ConsoleState;
CONSOLE80_API extern ConsoleState console_state;

// Fetches both standard handles and marks the state initialised; always runs.
CONSOLE80_API void InitConsole(void);
// Writes the bytes before the first NUL in one write, also when there are none.
CONSOLE80_API void PutText(const char* text);
// Writes CR LF.
CONSOLE80_API void PutNewline(void);
// Writes exactly one byte, whatever its value, NUL included.
CONSOLE80_API void PutChar(char character);
// Writes 2000 blanks from the top left in the current attribute, then homes the
// cursor. Assumes an 80x25 screen; a wider one gets its first 2000 cells blank.
CONSOLE80_API void ClearScreen(void);
// Moves the cursor; the position is not checked against the screen size.
CONSOLE80_API void MoveCursor(uint8_t row, uint8_t column);
// Sets the attribute of what is written next (foreground bits 0-3, background
// bits 4-7: blue 1, green 2, red 4, intensity 8). Bits 16-31 are dropped. Fetches
// the output handle itself and leaves `initialised` as it is.
CONSOLE80_API void SetTextAttribute(uint32_t attribute);
// Sleeps; the console is not touched.
CONSOLE80_API void PauseMs(uint32_t milliseconds);

// --------------------------------------------------------------- Numbers

// Decimal digits without sign or leading zeros; 0 gives "0".
CONSOLE80_API void PutUnsigned(uint32_t value);
// "+" for 0 and positive values, "-" for negative ones, then the digits.
CONSOLE80_API void PutSigned(int32_t value);
// Exactly eight upper-case hexadecimal digits.
CONSOLE80_API void PutHex32(uint32_t value);
// Exactly two upper-case hexadecimal digits of the low 8 bits of value.
CONSOLE80_API void PutHex8(uint32_t value);
// Bits 31 to 0 in eight groups of four, each group followed by one blank.
CONSOLE80_API void PutBinary32(uint32_t value);
// The same for 64 bits: decimal digits without sign or leading zeros ("0" for
// 0), up to 20 of them.
CONSOLE80_API void PutUnsigned64(uint64_t value);
// "+" for 0 and positive values, "-" for negative ones, then the digits:
// "-9223372036854775808" at most.
CONSOLE80_API void PutSigned64(int64_t value);
// Exactly sixteen upper-case hexadecimal digits.
CONSOLE80_API void PutHex64(uint64_t value);
// The character of a digit 0 to 15; the caller keeps digit in range.
CONSOLE80_INLINE char HexDigitChar(uint32_t digit) { return "0123456789ABCDEF"[digit]; }

// ----------------------------------------------------------------- Input

// Reads one line and stores up to max_chars (0 to 128) of its characters and a
// NUL; returns how many were stored. The console delivers the line and its CR
// LF cut at max_chars + 2: what does not fit stays pending for the next line
// read, so a line of max_chars + 1 or + 2 characters loses its last one or two.
// Above 128: writes an error line, reads nothing, returns 0 and leaves buffer
// untouched. Fewer than two characters delivered (the lone LF left of a line
// one too long, or the end of input): an empty text and 0.
CONSOLE80_API uint32_t ReadString(char* buffer, uint32_t max_chars);
// Reads one key without echo and without waiting for Enter (Enter gives 13,
// Ctrl+C gives 3); the input mode is put back afterwards. Returns 0 at end of
// input.
CONSOLE80_API uint8_t ReadKeystroke(void);
// Writes "Press [Enter] to continue..." and CR LF, then waits for an empty line;
// lines with text and typed-ahead input are discarded. Returns at end of input.
CONSOLE80_API void WaitForEnter(void);

// ---------------------------------------------------------- Integer input

typedef struct SignedInput {
    int32_t value;  // 0 after an error
    bool valid;     // false after an error message
} SignedInput;

// True for '0' to '9'.
CONSOLE80_INLINE bool IsDecimalDigit(char character) {
    return character >= '0' && character <= '9';
}
// Reads a line of at most 80 characters as a signed 32-bit decimal: blanks
// (not tabs) skipped, then '-', or '+' with a digit after it, then the digits up
// to the first other character. Writes " <invalid integer>" (a '+' without a
// digit) or " <32-bit integer overflow>" and CR LF on an error and returns 0, not
// valid. An empty or all-blank line, or one with no digits, is 0, valid.
CONSOLE80_API SignedInput ReadSigned(void);

typedef struct SignedInput64 {
    int64_t value;  // 0 after an error
    bool valid;     // false after an error message
} SignedInput64;

// ReadSigned for a signed 64-bit decimal: the same line and rules, and
// " <64-bit integer overflow>" for a value beyond -9223372036854775808 to
// 9223372036854775807.
CONSOLE80_API SignedInput64 ReadSigned64(void);
// Reads a line of at most 128 characters as hexadecimal, every character a
// digit: 'a' to 'f' as 'A' to 'F', anything else as 255. Never fails, writes
// nothing. Only the last eight digits count.
CONSOLE80_API uint32_t ReadHex32(void);

// ------------------------------------------------------ Random and clock

// Advances the generator (state 1 at start) and returns the new state rotated
// right by 8 bits.
CONSOLE80_API uint32_t RandNext(void);
// RandNext() mod n; n = 0 gives 0. Always advances the state by one step.
CONSOLE80_API uint32_t RandBelow(uint32_t n);
// Sets the state to the current UTC millisecond (0 to 999).
CONSOLE80_API void RandSeedFromClock(void);
// Milliseconds since local midnight.
CONSOLE80_API uint32_t MsSinceMidnight(void);
// Stores the local date and time as 100 ns ticks since 1601-01-01.
CONSOLE80_API void LocalTimeTicks(uint64_t* target);

// ----------------------------------------------------------------- Dumps

// The ten values a register dump shows.
typedef struct RegisterSnapshot {
    uint32_t EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, EIP, EFL;
} RegisterSnapshot;

// Writes the 174-byte, three-line register dump framed by CR LF.
CONSOLE80_API void ShowRegisters(RegisterSnapshot snapshot);
// Writes a header with address, a rule and count units read from bytes, which
// stand for the memory at address: 32-bit values for unit_size 4, 16-bit for
// 2, otherwise bytes 16 to a line. bytes must hold count units.
CONSOLE80_API void ShowMemory(uint32_t address, uint32_t count, uint32_t unit_size,
                              const void* bytes);
// The same for the caller's own memory, headed by the low 32 bits of its address.
// C++ also calls it as ShowMemory(memory, count, unit_size).
CONSOLE80_API void ShowMemoryAt(const void* memory, uint32_t count, uint32_t unit_size);

// The caller's own registers, for programs in assembly on the x86 processors
// (declared where __i386__ or __x86_64__ is defined). Writes the 174-byte dump
// of EAX to EBP as they were at the call, ESP as the caller held it before its
// call instruction, EIP the address just after that call and EFL the caller's
// whole flags word, and returns with every general register and every bit of
// the flags word as they were; any stack alignment will do. On x86-64 the
// values are the low halves of RAX to RBP, RSP, RIP and RFLAGS.
#if defined(__i386__) || defined(__x86_64__)
CONSOLE80_API void ShowCallerRegisters(void);
#endif
// The same for the sixteen registers of x86-64 (declared where __x86_64__ is
// defined): writes the 438-byte dump of RAX to R15, RSP, RIP and RFLAGS in 16
// hexadecimal digits each, with the CF, SF, ZF and OF digits, and returns
// with every general register and every bit of the flags word as they were.
#if defined(__x86_64__)
CONSOLE80_API void ShowCallerRegisters64(void);
#endif
// The caller's own stack (x86): count 32-bit slots from the caller's stack
// pointer as it was before the call (on i386 above the count it pushed), one
// a line: "  ", the slot's address in 8 digits (the low half on x86-64),
// "  ESP+" and the offset in at least 4 digits, "=", the slot in 8 digits,
// CR LF; the lines framed by CR LF. ShowCallerStack64 (x86-64) does the same
// with 64-bit slots, 16-digit addresses and values and "  RSP+".
// ShowCallerFloatRegisters writes the x87 stack (ST0 to ST7, each as a
// number or "empty" by the tag word, with its 80 bits in hexadecimal), the
// control, status and tag words, TOP, MXCSR and XMM0 to XMM7 (XMM15 on
// x86-64) as four 32-bit lanes. Each returns with every general register,
// every bit of the flags word and the x87, SSE and AVX state as they were;
// any stack alignment will do. ShowCallerRegisters and ShowCallerRegisters64
// keep the x87, SSE and AVX state too.
#if defined(__i386__) || defined(__x86_64__)
CONSOLE80_API void ShowCallerStack(uint32_t count);
CONSOLE80_API void ShowCallerFloatRegisters(void);
#endif
#if defined(__x86_64__)
CONSOLE80_API void ShowCallerStack64(uint32_t count);
#endif

// ------------------------------------------------------------------ Text

// Bytes before the first NUL.
CONSOLE80_API uint32_t TextLength(const char* text);
// Copies source and its NUL to target; target must have room.
CONSOLE80_API void TextCopy(const char* source, char* target);
// Negative, zero or positive as first orders before, with or after second,
// comparing bytes as unsigned values.
CONSOLE80_API int TextCompare(const char* first, const char* second);
// Removes every trailing ch, in place.
CONSOLE80_API void TextTrimTail(char* text, char ch);
// Turns 'a' to 'z' into 'A' to 'Z', in place.
CONSOLE80_API void TextToUpper(char* text);
// The longest command line the platform layer gives, in bytes before its NUL:
// a target of CONSOLE80_COMMAND_LINE_MAX + 1 bytes always has room for it.
#define CONSOLE80_COMMAND_LINE_MAX 32767
// Copies the process command line and its NUL to target; target must have room:
// the line's length plus 1 bytes, CONSOLE80_COMMAND_LINE_MAX + 1 at most.
CONSOLE80_API void CopyCommandLine(char* target);
// Copies at most target_size - 1 bytes of the command line and a NUL to target,
// never more than target_size bytes (none for 0, when target may be null);
// returns the line's full length, so a result >= target_size means it was cut.
CONSOLE80_API uint32_t CopyCommandLineBounded(char* target, uint32_t target_size);

#ifdef __cplusplus
}  // extern "C"

inline void ShowMemory(const void* memory, uint32_t count, uint32_t unit_size) {
    ShowMemoryAt(memory, count, unit_size);
}
#endif

#endif  // CONSOLE80_CONSOLE_H
