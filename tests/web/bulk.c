/* A module of the tests' own for what comes in bulk, told what to do by its
 * name, as the page gives a module nothing else:
 *   flood_N  writes N numbered lines of 80 characters without pause, in
 *            writes of 64 lines, then reads once and counts what it read;
 *   keys_N   reads N bytes of standard input, in reads of at most 4096, then
 *            writes their count and their FNV-1a hash. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wasi/api.h>

static void put(const char* text, size_t length) {
    __wasi_ciovec_t piece = {(const uint8_t*)text, length};
    while (piece.buf_len > 0) {
        __wasi_size_t done = 0;
        if (__wasi_fd_write(1, &piece, 1, &done) != 0 || done == 0) {
            return;
        }
        piece.buf += done;
        piece.buf_len -= done;
    }
}

static char buffer[81 * 64];

static int take_keys(unsigned long count) {
    static uint8_t keys[4096];
    uint32_t hash = 2166136261u;
    unsigned long taken = 0;
    while (taken < count) {
        __wasi_iovec_t into = {keys, count - taken < sizeof keys ? count - taken : sizeof keys};
        __wasi_size_t got = 0;
        if (__wasi_fd_read(0, &into, 1, &got) != 0 || got == 0) {
            break;
        }
        for (__wasi_size_t i = 0; i < got; ++i) {
            hash = (hash ^ keys[i]) * 16777619u;
        }
        taken += got;
    }
    snprintf(buffer, sizeof buffer, "keys %lu fnv %08x\n", taken, (unsigned)hash);
    put(buffer, strlen(buffer));
    return taken == count ? 0 : 1;
}

int main(int argc, char** argv) {
    const char* name = argc > 0 ? argv[0] : "";
    const char* digits = name + strlen(name);
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') {
        --digits;
    }
    const unsigned long count = strtoul(digits, NULL, 10);
    if (strncmp(name, "keys_", 5) == 0) {
        return take_keys(count);
    }
    const unsigned long lines = count;
    size_t used = 0;
    for (unsigned long line = 1; line <= lines; ++line) {
        used += (size_t)snprintf(buffer + used, 82, "%010lu %068lu\n", line, line);
        if (used > sizeof buffer - 81 || line == lines) {
            put(buffer, used);
            used = 0;
        }
    }
    static const char prompt[] = "The flood is over: a key, please.";
    put(prompt, sizeof prompt - 1);
    uint8_t key[64];
    __wasi_iovec_t into = {key, sizeof key};
    __wasi_size_t got = 0;
    __wasi_errno_t error = __wasi_fd_read(0, &into, 1, &got);
    snprintf(buffer, sizeof buffer, "\nread error %u bytes %u\n", (unsigned)error, (unsigned)got);
    put(buffer, strlen(buffer));
    return 0;
}
