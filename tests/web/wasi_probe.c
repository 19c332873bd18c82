/* A module of the tests' own that makes the WASI calls its arguments name, one
 * after another, straight through WASI, and writes a line for each: how a
 * runtime (the page's host, Node's) answers a read of given sizes, a write of
 * split buffers, both clocks, a pause, a poll and an exit.
 *   read:A,B,...  one fd_read of standard input into buffers of A, B, ... bytes
 *   write:X,Y,... one fd_write of the texts X, Y, ... (empty ones too)
 *   clocks        the time of day and the monotonic clock, in nanoseconds
 *   sleep:MS      poll_oneoff on a clock alone
 *   poll:MS       poll_oneoff on standard input and a clock
 *   flood:N       N numbered lines of 80 characters on standard output
 *   exit:N        proc_exit(N)
 *   return:N      main returns N */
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

static void say(const char* text) { put(text, strlen(text)); }

static void say_number(const char* before, unsigned long long value) {
    char line[64];
    snprintf(line, sizeof line, "%s%llu", before, value);
    say(line);
}

/* Bytes as C would write them: printable ASCII as it is, others as \xHH. */
static void say_bytes(const uint8_t* bytes, size_t length) {
    char hex[8];
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7f && bytes[i] != '\\') {
            put((const char*)bytes + i, 1);
        } else {
            snprintf(hex, sizeof hex, "\\x%02x", bytes[i]);
            say(hex);
        }
    }
}

static void read_into(const char* sizes) {
    static uint8_t buffers[8][70000];
    __wasi_iovec_t pieces[8];
    size_t count = 0;
    for (const char* at = sizes; count < 8; ++count) {
        size_t length = strtoul(at, NULL, 10);
        pieces[count] = (__wasi_iovec_t){buffers[count], length > 70000 ? 70000 : length};
        at = strchr(at, ',');
        if (at == NULL) {
            ++count;
            break;
        }
        ++at;
    }
    __wasi_size_t got = 0;
    __wasi_errno_t error = __wasi_fd_read(0, pieces, count, &got);
    say_number("read error ", error);
    say_number(" bytes ", got);
    say(" \"");
    size_t left = got;
    for (size_t i = 0; i < count && left > 0; ++i) {
        size_t here = left < pieces[i].buf_len ? left : pieces[i].buf_len;
        say_bytes(pieces[i].buf, here);
        if (i + 1 < count && here == pieces[i].buf_len && left > here) {
            say("|");
        }
        left -= here;
    }
    say("\"\n");
}

static void write_split(const char* texts) {
    static char copy[4096];
    __wasi_ciovec_t pieces[16];
    size_t count = 0;
    strncpy(copy, texts, sizeof copy - 1);
    for (char* at = copy; count < 16; ++count) {
        char* comma = strchr(at, ',');
        if (comma != NULL) {
            *comma = '\0';
        }
        pieces[count] = (__wasi_ciovec_t){(const uint8_t*)at, strlen(at)};
        if (comma == NULL) {
            ++count;
            break;
        }
        at = comma + 1;
    }
    __wasi_size_t done = 0;
    __wasi_errno_t error = __wasi_fd_write(1, pieces, count, &done);
    say_number("\nwrite error ", error);
    say_number(" bytes ", done);
    say("\n");
}

static __wasi_timestamp_t now(__wasi_clockid_t clock) {
    __wasi_timestamp_t time = 0;
    return __wasi_clock_time_get(clock, 1000, &time) == 0 ? time : 0;
}

static void clocks(void) {
    const __wasi_timestamp_t realtime = now(__WASI_CLOCKID_REALTIME);
    const __wasi_timestamp_t monotonic = now(__WASI_CLOCKID_MONOTONIC);
    say_number("clocks realtime ", realtime);
    say_number(" monotonic ", monotonic);
    say("\n");
}

static void poll(unsigned long milliseconds, int with_input) {
    __wasi_subscription_t subscriptions[2];
    memset(subscriptions, 0, sizeof subscriptions);
    subscriptions[0].userdata = 1;
    subscriptions[0].u.tag = __WASI_EVENTTYPE_CLOCK;
    subscriptions[0].u.u.clock.id = __WASI_CLOCKID_MONOTONIC;
    subscriptions[0].u.u.clock.timeout = (__wasi_timestamp_t)milliseconds * 1000000u;
    subscriptions[1].userdata = 2;
    subscriptions[1].u.tag = __WASI_EVENTTYPE_FD_READ;
    subscriptions[1].u.u.fd_read.file_descriptor = 0;
    __wasi_event_t events[2];
    __wasi_size_t count = 0;
    const __wasi_timestamp_t before = now(__WASI_CLOCKID_MONOTONIC);
    __wasi_errno_t error = __wasi_poll_oneoff(subscriptions, events, with_input ? 2 : 1, &count);
    const __wasi_timestamp_t after = now(__WASI_CLOCKID_MONOTONIC);
    say_number("poll error ", error);
    say_number(" events ", count);
    for (__wasi_size_t i = 0; i < count; ++i) {
        say(events[i].userdata == 1 ? " clock" : " stdin");
        if (events[i].userdata == 2) {
            say_number(":", events[i].fd_readwrite.nbytes);
        }
    }
    say_number(" ms ", (after - before) / 1000000u);
    say("\n");
}

static void flood(unsigned long lines) {
    static char buffer[81 * 64];
    size_t used = 0;
    for (unsigned long line = 1; line <= lines; ++line) {
        used += (size_t)snprintf(buffer + used, 82, "%010lu %068lu\n", line, line);
        if (used > sizeof buffer - 81 || line == lines) {
            put(buffer, used);
            used = 0;
        }
    }
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* command = argv[i];
        const char* value = strchr(command, ':');
        value = value ? value + 1 : "";
        if (strncmp(command, "read:", 5) == 0) {
            read_into(value);
        } else if (strncmp(command, "write:", 6) == 0) {
            write_split(value);
        } else if (strcmp(command, "clocks") == 0) {
            clocks();
        } else if (strncmp(command, "sleep:", 6) == 0) {
            poll(strtoul(value, NULL, 10), 0);
        } else if (strncmp(command, "poll:", 5) == 0) {
            poll(strtoul(value, NULL, 10), 1);
        } else if (strncmp(command, "flood:", 6) == 0) {
            flood(strtoul(value, NULL, 10));
        } else if (strncmp(command, "exit:", 5) == 0) {
            __wasi_proc_exit((__wasi_exitcode_t)strtoul(value, NULL, 10));
        } else if (strncmp(command, "return:", 7) == 0) {
            return (int)strtol(value, NULL, 10);
        } else {
            say("unknown command\n");
            return 2;
        }
    }
    return 0;
}
