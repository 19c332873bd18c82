/*
 * Runs a registered case in a second process of this same program and collects what came of it.
 * Start builds the command line and the child's input and output, launches the child, feeds it,
 * drains its output on a separate thread and waits. In the new process main sees the --child
 * argument and hands over to RunChild. The report travels through a temporary file, which keeps it
 * apart from what the case writes to standard output.
 */
#include "tests/support/windows_child.h"

// After platform.h: <windows.h> defines its constants as macros.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace windows_child {
namespace {

// Long enough for a loaded machine; a case takes a fraction of a second.
constexpr DWORD time_limit_ms = 20000;

// A local static is built on first use, so Register works from the initializers of other source
// files, whatever order they run in.
std::map<std::string, Case>& Cases() {
    static std::map<std::string, Case> cases;
    return cases;
}

std::string ThisProgram() {
    char path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

// Every argument here is free of double quotes, so quoting is enough.
std::string Quote(const std::string& word) {
    if (word.find('"') != std::string::npos) throw std::invalid_argument("quote in " + word);
    return '"' + word + '"';
}

// A new empty file of a name as long in every run: the child's command line
// names it, and a test measures that line. (The system's own temporary names
// carry a number of one to four digits.)
std::string NewTemporaryFile() {
    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    static unsigned long count = 0;
    for (;;) {
        char name[MAX_PATH + 32];
        // Both numbers are padded to eight hex digits: process 0x1a2c gives
        // wct00001a2c00000001.tmp first. The count goes up on every try, so a name already taken
        // leads on to the next.
        std::snprintf(name, sizeof name, "%swct%08lx%08lx.tmp", folder,
                      static_cast<unsigned long>(::GetCurrentProcessId()), ++count);
        const HANDLE file = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return name;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) throw std::runtime_error(name);
    }
}

std::string ReadToEnd(HANDLE from) {
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    // A pipe ends with a failed read once its last writing end is closed, a file with a successful
    // read of zero bytes; the loop stops on either.
    while (::ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}

void WriteWhole(HANDLE to, const std::string& bytes) {
    std::size_t done = 0;
    // One call may take only part of the bytes, so the rest is offered again. A failure ends the
    // writing without telling the caller.
    while (done < bytes.size()) {
        DWORD wrote = 0;
        if (!::WriteFile(to, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote,
                         nullptr) ||
            wrote == 0) {
            return;
        }
        done += wrote;
    }
}

std::string FileContents(const std::string& path) {
    const HANDLE file =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes = ReadToEnd(file);
    ::CloseHandle(file);
    return bytes;
}

// Nulls the handle as well, so a second call on the same variable does nothing.
void CloseEnd(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

// A pipe whose child's end is inheritable and the parent's is not.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    Pipe(bool child_reads, bool child_writes) {
        // Both ends start out inheritable and the parent's loses that again: a child that
        // inherited the writing end of its own input would never see that input end. Whoever takes
        // the ends must close them.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe");
        if (!child_reads) ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        if (!child_writes) ::SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    }
};

HANDLE OpenInheritable(const char* path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition, 0,
                         nullptr);
}

// Reading access matters for the output too: ConsoleRow and ConsoleAttributes read the screen back
// through this handle.
HANDLE OpenConsole(const char* name) {
    return ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
}

int RunChild(const std::string& name, const std::string& where, const std::string& argument,
             const std::string& report_path) {
    if (where == "console") {
        // The standard handles came from the parent; the console is the new one.
        ::SetStdHandle(STD_INPUT_HANDLE, OpenConsole("CONIN$"));
        ::SetStdHandle(STD_OUTPUT_HANDLE, OpenConsole("CONOUT$"));
    }
    const auto found = Cases().find(name);
    // Exit code 2 marks a name that was never registered; the report file then stays as empty as
    // the parent made it.
    if (found == Cases().end()) return 2;
    const std::string report = found->second(argument);
    const HANDLE file =
        ::CreateFileA(report_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteWhole(file, report);
    ::CloseHandle(file);
    return 0;
}

// A pseudo console of 80 x 25 for the child, fed and drained through pipes.
class PseudoConsole {
public:
    PseudoConsole() {
        Pipe input(false, false);
        Pipe output(false, false);
        // Wine starts a console host for each pseudo console, and with many
        // starting at once on a loaded machine one now and then fails to
        // start; a new try then succeeds.
        HRESULT result = E_FAIL;
        for (int attempt = 0; attempt < 5 && result != S_OK; ++attempt) {
            result = ::CreatePseudoConsole(COORD{80, 25}, input.read, output.write, 0, &console_);
            if (result != S_OK) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (result != S_OK) {
            char message[64];
            std::snprintf(message, sizeof message, "CreatePseudoConsole: 0x%08lx",
                          static_cast<unsigned long>(result));
            throw std::runtime_error(message);
        }
        // The console holds its own copies of its ends.
        ::CloseHandle(input.read);
        ::CloseHandle(output.write);
        typed_ = input.write;
        drawn_ = output.read;
        // The first call only asks for the size and fails by design. The second sets up the list
        // inside attributes_, which must therefore keep its storage as long as list_ is in use.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data());
        ::InitializeProcThreadAttributeList(list_, 1, 0, &size);
        ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_,
                                    sizeof console_, nullptr, nullptr);
    }
    ~PseudoConsole() {
        ::DeleteProcThreadAttributeList(list_);
        CloseEnd(typed_);
        CloseEnd(drawn_);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }
    HANDLE Typed() const { return typed_; }
    HANDLE Drawn() const { return drawn_; }
    // Ends the console, and with it the stream of what it drew.
    void Close() {
        if (console_ != nullptr) ::ClosePseudoConsole(console_);
        console_ = nullptr;
    }

private:
    HPCON console_ = nullptr;
    HANDLE typed_ = nullptr;
    HANDLE drawn_ = nullptr;
    std::vector<char> attributes_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

// The result lets a namespace-scope constant make the call. A second case under the same name
// replaces the first.
bool Register(const char* name, Case run) {
    Cases()[name] = run;
    return true;
}

Run Start(const char* name, const std::string& argument, Where where, const std::string& input) {
    const std::string report_path = NewTemporaryFile();
    // These six words match main's check: program, --child, name, place, argument and report path.
    // Quoting keeps an empty argument as a word of its own, or the count would be five.
    std::string command = Quote(ThisProgram()) + " --child " + name + " " +
                          (where == Where::kConsole ? "console" : "plain") + " " + Quote(argument) +
                          " " + Quote(report_path);
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    DWORD flags = 0;
    BOOL inherit = FALSE;
    HANDLE to_child = nullptr;    // the parent's end of the child's input
    HANDLE from_child = nullptr;  // the parent's end of the child's output
    HANDLE child_ends[3] = {nullptr, nullptr, nullptr};
    std::string output_path;
    std::unique_ptr<PseudoConsole> console;

    if (where == Where::kConsole) {
        console = std::make_unique<PseudoConsole>();
        startup.lpAttributeList = console->List();
        flags = EXTENDED_STARTUPINFO_PRESENT;
        // Borrowed from the console object, which closes them in its destructor; that is why the
        // CloseEnd calls on them below leave out kConsole.
        to_child = console->Typed();
        from_child = console->Drawn();
    } else {
        inherit = TRUE;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        if (where == Where::kPipes) {
            Pipe in(true, false);
            to_child = in.write;
            child_ends[0] = in.read;
        } else {
            child_ends[0] = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
        }
        if (where == Where::kFile) {
            output_path = NewTemporaryFile();
            child_ends[1] = OpenInheritable(output_path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
        } else {
            Pipe out(false, true);
            child_ends[1] = out.write;
            from_child = out.read;
            // Closed before the child starts, so its first write already finds no reader. With
            // from_child null the reader thread does nothing.
            if (where == Where::kReaderGone) CloseEnd(from_child);
        }
        child_ends[2] = OpenInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING);
        startup.StartupInfo.hStdInput = child_ends[0];
        startup.StartupInfo.hStdOutput = child_ends[1];
        startup.StartupInfo.hStdError = child_ends[2];
    }

    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, inherit, flags,
                                          nullptr, nullptr, &startup.StartupInfo, &process);
    // A started child has its own inherited copies. If the parent kept the writing end of the
    // output pipe, ReadToEnd would never see the end and the join below would hang.
    for (HANDLE& end : child_ends) CloseEnd(end);
    Run run;
    if (!started) {
        ADD_FAILURE() << "CreateProcess failed: " << ::GetLastError();
        if (where != Where::kConsole) {
            CloseEnd(to_child);
            CloseEnd(from_child);
        }
        return run;
    }
    // Reading starts before any input is written: a child that fills the output pipe while the
    // parent is still writing would otherwise leave both waiting.
    std::thread reader([&] {
        if (from_child != nullptr) run.output = ReadToEnd(from_child);
    });
    if (to_child != nullptr) {
        WriteWhole(to_child, input);
        // A pipe's end is the end of input; a console's input stays open.
        if (where != Where::kConsole) CloseEnd(to_child);
    }
    run.finished = ::WaitForSingleObject(process.hProcess, time_limit_ms) == WAIT_OBJECT_0;
    // A child past its limit is ended with code 99, and the second wait makes sure it is gone
    // before its code is read.
    if (!run.finished) {
        ::TerminateProcess(process.hProcess, 99);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    ::GetExitCodeProcess(process.hProcess, &run.exit_code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    // Closing the console ends the stream the reader is on, so it must come before the join; the
    // reader is still running to take what the console sends last.
    if (console) console->Close();
    reader.join();
    if (where != Where::kConsole) CloseEnd(from_child);
    if (where == Where::kFile) {
        run.output = FileContents(output_path);
        ::DeleteFileA(output_path.c_str());
    }
    // Empty if the case never got as far as writing its report, as after a crash.
    run.report = FileContents(report_path);
    ::DeleteFileA(report_path.c_str());
    return run;
}

std::string ConsoleRow(int row) {
    char characters[80];
    DWORD got = 0;
    ::ReadConsoleOutputCharacterA(::GetStdHandle(STD_OUTPUT_HANDLE), characters, 80,
                                  COORD{0, static_cast<SHORT>(row)}, &got);
    std::string text(characters, got);
    // In a row of "ab" and 78 blanks end is 1, and two characters are kept; a row of blanks has no
    // such position and gives an empty text.
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::vector<console80::platform::WORD> ConsoleAttributes(int row, int column, int count) {
    std::vector<WORD> read(static_cast<std::size_t>(count));
    DWORD got = 0;
    ::ReadConsoleOutputAttribute(::GetStdHandle(STD_OUTPUT_HANDLE), read.data(),
                                 static_cast<DWORD>(count),
                                 COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}, &got);
    // Cuts the list to the cells really read; the return then converts from the system's WORD to
    // the layer's.
    read.resize(got);
    return {read.begin(), read.end()};
}

std::string ConsoleCursor() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info);
    return std::to_string(info.dwCursorPosition.X) + "," + std::to_string(info.dwCursorPosition.Y);
}

}  // namespace windows_child

int main(int argc, char** argv) {
    // Checked before GoogleTest sees the arguments, so a child runs its one case and no tests.
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0) {
        return windows_child::RunChild(argv[2], argv[3], argv[4], argv[5]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
