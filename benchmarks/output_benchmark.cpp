// Figures for the output path through the POSIX terminal layer: time per call
// and write system calls per call, with standard output on /dev/null. The
// report goes to standard error, since the library owns standard output.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include <console80/console.h>

namespace {

// Write system calls made by this process so far.
double WriteSyscalls() {
    FILE* io = std::fopen("/proc/self/io", "r");
    if (io == nullptr) return 0;
    char line[128];
    double count = 0;
    while (std::fgets(line, sizeof line, io) != nullptr) {
        if (std::strncmp(line, "syscw:", 6) == 0) count = std::strtod(line + 6, nullptr);
    }
    std::fclose(io);
    return count;
}

template <typename Routine>
void Measure(benchmark::State& state, Routine routine) {
    const double before = WriteSyscalls();
    for (auto _ : state) {
        routine();
    }
    PauseMs(0);  // sends out what is gathered, so every write is counted
    state.counters["writes_per_call"] =
        benchmark::Counter((WriteSyscalls() - before) / static_cast<double>(state.iterations()));
}

void BM_PutText(benchmark::State& state) {
    Measure(state, [] { PutText("The quick brown fox jumps over the lazy dog, twice over."); });
}
void BM_PutSigned(benchmark::State& state) {
    Measure(state, [] { PutSigned(-2147483647 - 1); });
}
void BM_PutHex32(benchmark::State& state) {
    Measure(state, [] { PutHex32(0xDEADBEEF); });
}
void BM_ClearScreen(benchmark::State& state) {
    Measure(state, [] { ClearScreen(); });
}
void BM_ShowRegisters(benchmark::State& state) {
    const RegisterSnapshot snapshot{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x246};
    Measure(state, [&] { ShowRegisters(snapshot); });
}

BENCHMARK(BM_PutText);
BENCHMARK(BM_PutSigned);
BENCHMARK(BM_PutHex32);
BENCHMARK(BM_ClearScreen);
BENCHMARK(BM_ShowRegisters);

}  // namespace

int main(int argc, char** argv) {
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, STDOUT_FILENO);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
