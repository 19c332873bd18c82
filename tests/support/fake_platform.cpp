// The recording double: output, cursor, attribute, clock, command line, sleep.
#include "tests/support/fake_platform.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include <console80/console.h>

namespace fake {
namespace {

// Stands in for the platform's console, clock and process operations, so that a test can see what
// was called and what the screen would show. Each operation here but ExitProcess first appends a
// Call to the one World, then answers from it; writes, cursor moves and attributes for the output
// handle also change its Screen. A test sets the clocks and the command line beforehand and reads
// the calls and the screen afterwards. The keyboard's code records through RecordCall, and its
// echo reaches the screen without a Call. The state is shared by the whole process, so Reset comes
// between tests.
struct World {
    std::vector<Call> calls;
    Screen screen{80, 25};
    // The weekday is the third field: 6 is Saturday, for 1 January 2000.
    console80::platform::SYSTEMTIME utc{2000, 1, 6, 1, 0, 0, 0, 0};
    console80::platform::SYSTEMTIME local{2000, 1, 6, 1, 0, 0, 0, 0};
    std::string command_line = "program";
};

World& TheWorld() {
    static World world;
    return world;
}

// C code runs with the direction flag clear; the calls from assembly must see
// to it that it is.
bool DirectionFlag() {
#if defined(__x86_64__)
    // 0x400 is bit 10 of the flags register, the direction flag.
    return (__builtin_ia32_readeflags_u64() & 0x400) != 0;
#elif defined(__i386__)
    return (__builtin_ia32_readeflags_u32() & 0x400) != 0;
#else
    return false;
#endif
}

// A frame's base, just below the return address and the caller's saved frame
// pointer, lies 16 (x86-64) or 8 (i386) bytes off a 16-byte boundary when the
// call came from an aligned stack, as the System V conventions have it: also
// in the frames below a call from assembly. (32-bit Windows asks for 4 bytes
// alone.)
[[gnu::noinline]] bool AlignedStack() {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#if defined(__x86_64__)
    return frame % 16 == 0;
#elif defined(__i386__) && !defined(_WIN32)
    return frame % 16 == 8;
#else
    return frame % 4 == 0;
#endif
}

// The reference points into the vector of calls and holds only until the next call is recorded, so
// callers fill in the remaining fields at once.
Call& Record(Op op, HANDLE handle = {}, DWORD number = 0) {
    Call call{};
    call.aligned_stack = AlignedStack();
    call.op = op;
    call.handle = handle;
    call.number = number;
    call.direction_flag = DirectionFlag();
    return TheWorld().calls.emplace_back(call);
}

}  // namespace

Screen::Screen(int width, int height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height)) {}

std::size_t Screen::Index(int row, int column) const {
    return static_cast<std::size_t>(row * width_ + column);
}

// Also returns to column 0, so a lone LF acts as CR LF. On the bottom row the cells move up
// instead and the cursor's row stays.
void Screen::LineFeed() {
    cursor_.X = 0;
    if (cursor_.Y + 1 < height_) {
        ++cursor_.Y;
        return;
    }
    // Scroll up one row; the new bottom row is blank in the current attribute.
    cells_.erase(cells_.begin(), cells_.begin() + width_);
    cells_.insert(cells_.end(), static_cast<std::size_t>(width_), Cell{' ', attribute_});
}

void Screen::PutCell(char character) {
    cells_[Index(cursor_.Y, cursor_.X)] = Cell{character, attribute_};
    // The wrap comes as soon as the last column is filled, which keeps the cursor inside the grid
    // for Index. At width 80, a full row followed by CR LF therefore leaves a blank row, and
    // filling the bottom right cell scrolls.
    if (++cursor_.X == width_) {
        LineFeed();
    }
}

void Screen::Write(std::string_view bytes) {
    for (const char c : bytes) {
        switch (c) {
            case '\r': cursor_.X = 0; break;
            case '\n': LineFeed(); break;
            case '\b':
                // Moves without erasing, and stops at column 0; an echo erases with "\b \b".
                if (cursor_.X > 0) --cursor_.X;
                break;
            case '\a': break;
            // Puts at least one blank: from column 5 three, up to 8, and from column 8 eight, up
            // to 16. A wrap ends it too, as column 0 is a multiple of 8.
            case '\t': do { PutCell(' ');
                } while (cursor_.X % 8 != 0);
                break;
            default: PutCell(c);
        }
    }
}

bool Screen::MoveCursor(COORD position) {
    // A position off the screen is refused whole, the cursor staying where it was.
    if (position.X < 0 || position.Y < 0 || position.X >= width_ || position.Y >= height_) {
        return false;
    }
    cursor_ = position;
    return true;
}

std::string Screen::Row(int row) const {
    std::string text;
    for (int column = 0; column < width_; ++column) {
        text += At(row, column).character;
    }
    // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Screen::Text() const {
    std::string text;
    for (int row = 0; row < height_; ++row) {
        text += Row(row) + '\n';
    }
    return text;
}

void ResetInput();

namespace {

// The console input mode, the same for either keyboard.
DWORD input_mode = console80::platform::line_mode;

}  // namespace

DWORD InputMode() { return input_mode; }

void ResetInputMode() { input_mode = console80::platform::line_mode; }

// The clocks and the command line keep what was last set. ResetInput also sets the input mode
// back, through UseInput.
void Reset(int width, int height) {
    World& world = TheWorld();
    world.calls.clear();
    world.screen = Screen(width, height);
    ResetInput();
    console_state = ConsoleState{};
}

const std::vector<Call>& Calls() { return TheWorld().calls; }

// Gives copies, which stay valid when later calls are recorded, unlike references into Calls().
std::vector<Call> CallsOf(Op op) {
    std::vector<Call> matching;
    for (const Call& call : Calls()) {
        if (call.op == op) matching.push_back(call);
    }
    return matching;
}

std::string Output() {
    std::string bytes;
    for (const Call& call : CallsOf(Op::WriteConsole)) bytes += call.bytes;
    return bytes;
}

Screen& TheScreen() { return TheWorld().screen; }

void SetSystemTime(const console80::platform::SYSTEMTIME& utc) { TheWorld().utc = utc; }
void SetLocalTime(const console80::platform::SYSTEMTIME& local) { TheWorld().local = local; }
void SetCommandLine(std::string command_line) { TheWorld().command_line = std::move(command_line); }

// Writes to the console also show on the modelled screen; used by the input
// model for the console's echo.
void EchoToScreen(std::string_view bytes) { TheWorld().screen.Write(bytes); }

Call& RecordCall(Op op, HANDLE handle, DWORD number) { return Record(op, handle, number); }
Call& RecordedCall(std::size_t index) { return TheWorld().calls.at(index); }

}  // namespace fake

namespace console80::platform {

HANDLE GetStdHandle(DWORD which) {
    fake::Record(fake::Op::GetStdHandle, {}, which);
    if (which == STD_INPUT_HANDLE) return fake::input_handle;
    if (which == STD_OUTPUT_HANDLE) return fake::output_handle;
    // Any other number gets -1, the value of INVALID_HANDLE_VALUE on Windows.
    return reinterpret_cast<HANDLE>(std::intptr_t{-1});
}

BOOL GetConsoleMode(HANDLE input, DWORD* mode) {
    fake::RecordCall(fake::Op::GetConsoleMode, input, 0);
    // A handle other than the input's fails and leaves *mode untouched, but the attempt is still
    // recorded.
    if (input != fake::input_handle) return 0;
    *mode = fake::input_mode;
    return 1;
}

BOOL SetConsoleMode(HANDLE input, DWORD mode) {
    fake::RecordCall(fake::Op::SetConsoleMode, input, mode);
    if (input != fake::input_handle) return 0;
    fake::input_mode = mode;
    return 1;
}

BOOL WriteConsoleA(HANDLE output, const void* bytes, DWORD count, DWORD* written, void* reserved) {
    fake::Call& call = fake::Record(fake::Op::WriteConsole, output, count);
    call.bytes.assign(static_cast<const char*>(bytes), count);
    call.count_word = written;
    call.reserved_null = reserved == nullptr;
    // Writing to the screen records nothing, so the reference to the call is still good here.
    // Bytes for another handle are recorded, and so show in Output(), but not on the screen.
    if (output == fake::output_handle) {
        fake::TheScreen().Write(call.bytes);
    }
    if (written != nullptr) *written = count;
    return output == fake::output_handle;
}

BOOL SetConsoleCursorPosition(HANDLE output, COORD position) {
    // Recorded before it is checked, so a test also sees a position that the screen refuses.
    fake::Record(fake::Op::SetCursorPosition, output).position = position;
    return output == fake::output_handle && fake::TheScreen().MoveCursor(position);
}

BOOL SetConsoleTextAttribute(HANDLE output, WORD attribute) {
    fake::Record(fake::Op::SetTextAttribute, output).attribute = attribute;
    if (output != fake::output_handle) return 0;
    fake::TheScreen().SetAttribute(attribute);
    return 1;
}

void GetSystemTime(SYSTEMTIME* utc) {
    fake::Record(fake::Op::GetSystemTime);
    *utc = fake::TheWorld().utc;
}

void GetLocalTime(SYSTEMTIME* local) {
    fake::Record(fake::Op::GetLocalTime);
    *local = fake::TheWorld().local;
}

// Computed with the standard calendar, independently of the terminal layer's
// own arithmetic.
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* ticks) {
    fake::Record(fake::Op::SystemTimeToFileTime);
    using namespace std::chrono;
    const year_month_day date{year{time->wYear}, month{time->wMonth}, day{time->wDay}};
    // Only the date is checked, and the weekday is not read; on failure *ticks is left as it was.
    if (!date.ok()) return 0;
    const auto since_1601 = sys_days{date} - sys_days{year{1601} / January / 1};
    const auto elapsed = since_1601 + hours{time->wHour} + minutes{time->wMinute} +
                         seconds{time->wSecond} + milliseconds{time->wMilliseconds};
    using ticks_100ns = duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto count = static_cast<std::uint64_t>(duration_cast<ticks_100ns>(elapsed).count());
    // The 64-bit count is split into two words. Midnight of 2 January 1601 is 864,000,000,000
    // ticks: high word 201, low word 711,573,504.
    ticks->dwLowDateTime = static_cast<DWORD>(count);
    ticks->dwHighDateTime = static_cast<DWORD>(count >> 32);
    return 1;
}

const char* GetCommandLineA() {
    fake::Record(fake::Op::GetCommandLine);
    // The pointer leads into the World's own string, so it holds only until SetCommandLine
    // replaces that.
    return fake::TheWorld().command_line.c_str();
}

// Returns at once; neither the set times nor the keyboard's fake clock move on.
void Sleep(DWORD milliseconds) { fake::Record(fake::Op::Sleep, {}, milliseconds); }

// Really ends the test process, so a test of it needs a child process.
void ExitProcess(unsigned exit_code) { std::exit(static_cast<int>(exit_code)); }

}  // namespace console80::platform
