// The WASI (preview 1) calls of one console80 module, answered for the page's
// terminal: standard output goes to the page as it is written, and reads of
// standard input take the keys the page puts into a ring of shared memory. A
// module reads and writes synchronously, as a console program does, so the
// host waits in Atomics.wait: for a key (fd_read, and poll_oneoff with a key
// among its subscriptions), for the clock alone in a pause (poll_oneoff with
// clock subscriptions only), and in fd_write while the page holds more output
// not yet drawn than OUTPUT_LIMIT. Nothing spins.
//
// The shared memory, SHARED_SIZE bytes:
//   Int32 [0]  bytes of keys put into the ring by the page in all (wraps at 2^31)
//   Int32 [1]  bytes of keys taken by the module in all
//   Int32 [2]  1 while the page holds keys the ring had no room for: the host
//              posts 'room' once it has taken some
//   Int32 [3]  a cell to wait on for the clock alone
//   Int32 [4]  bytes of output posted to the page in all
//   Int32 [5]  bytes of output the page has drawn in all
//   Int32 [6]  1 once no key will come after those in the ring (a pipe's end)
//   Int32 [7]  counts each time keys came or the input ended: what a wait
//              for keys waits on
//   bytes from RING_START on: the ring of keys, RING_SIZE bytes
// The worker (worker.js) runs a module on it in the page; the tests run the
// same calls under Node.

export const KEYS_WRITTEN = 0;
export const KEYS_READ = 1;
export const ROOM_WANTED = 2;
const SLEEPER = 3;
export const OUTPUT_POSTED = 4;
export const OUTPUT_DRAWN = 5;
export const INPUT_ENDED = 6;
const KEYS_CAME = 7;
export const RING_START = 32;
export const RING_SIZE = 65536;
export const SHARED_SIZE = RING_START + RING_SIZE;
// What the page may hold of output not yet drawn before a write waits: enough
// for a few full screens of colours many times over, little for a tab.
export const OUTPUT_LIMIT = 1 << 20;

const ESUCCESS = 0;
const EBADF = 8;
const EINVAL = 28;
const ENOSYS = 52;
const ESPIPE = 70;
const FILETYPE_UNKNOWN = 0;
const FILETYPE_CHARACTER_DEVICE = 2;
const EVENTTYPE_CLOCK = 0;
const EVENTTYPE_FD_READ = 1;
const SUBCLOCKFLAGS_ABSTIME = 1;
const CLOCK_REALTIME = 0;
const CLOCK_THREAD_CPUTIME = 3;
// fd_read, fd_write, fd_fdstat_set_flags and poll_fd_readwrite: a terminal
// has no seek or tell, which is what tells wasi-libc's isatty that it is one.
const STREAM_RIGHTS = (1n << 1n) | (1n << 3n) | (1n << 6n) | (1n << 27n);

// proc_exit unwinds the module's stack to the host, which gives the code.
export class ModuleExit extends Error {
  constructor(code) {
    super(`exit ${code}`);
    this.code = code;
  }
}

// The shared memory's cells and ring, for the page and the host alike.
export function sharedViews(shared) {
  return { control: new Int32Array(shared, 0, RING_START / 4), ring: new Uint8Array(shared, RING_START, RING_SIZE) };
}

// What the page can put into the ring now.
export function ringRoom(control) {
  return RING_SIZE - ((Atomics.load(control, KEYS_WRITTEN) - Atomics.load(control, KEYS_READ)) | 0);
}

// Puts as many of `keys` into the ring as it has room for, wakes a reader,
// and gives the count put in.
export function putKeys(control, ring, keys) {
  const count = Math.min(keys.length, ringRoom(control));
  let written = Atomics.load(control, KEYS_WRITTEN);
  for (let i = 0; i < count; ++i) {
    ring[(written >>> 0) % RING_SIZE] = keys[i];
    written = (written + 1) | 0;
  }
  Atomics.store(control, KEYS_WRITTEN, written);
  Atomics.add(control, KEYS_CAME, 1);
  Atomics.notify(control, KEYS_CAME);
  return count;
}

// No key will come after those in the ring: a read takes them, then 0 bytes.
export function endInput(control) {
  Atomics.store(control, INPUT_ENDED, 1);
  Atomics.add(control, KEYS_CAME, 1);
  Atomics.notify(control, KEYS_CAME);
}

// The page has drawn `count` more bytes of output: a write waiting for the
// screen may go on.
export function noteDrawn(control, count) {
  Atomics.add(control, OUTPUT_DRAWN, count);
  Atomics.notify(control, OUTPUT_DRAWN);
}

// Nanoseconds of the monotonic clock (performance.now) and of the time of day
// (the same clock from its origin, a moment of the time of day).
export function nowNs(clock) {
  const ms = clock === CLOCK_REALTIME ? performance.timeOrigin + performance.now() : performance.now();
  return BigInt(Math.round(ms * 1e6));
}

// A host for one module: `post(message, transfer)` takes what goes to the
// page ({ type: 'output', fd, bytes }, { type: 'waiting' }, { type: 'room' });
// `terminal` false makes standard input and output pipes, as a runtime gives
// a module piped. `readAtMost(count)` and `writeAtMost(count)`, where given,
// say how much of a read or a write to take, at least 1: a pipe may take less
// than asked, and a module must go on as it would (the tests' fuzzer).
export function createHost({ shared, args = [], env = [], post, terminal = true, readAtMost, writeAtMost }) {
  const { control, ring } = sharedViews(shared);
  const encoder = new TextEncoder();
  let memory = null;

  const bytes = () => new Uint8Array(memory.buffer);
  const view = () => new DataView(memory.buffer);
  const available = () => (Atomics.load(control, KEYS_WRITTEN) - control[KEYS_READ]) | 0;
  const ended = () => Atomics.load(control, INPUT_ENDED) !== 0;

  // The page is told each time the module waits for a key with none there,
  // after everything it wrote before. The count is taken before the ring is
  // looked at, so that keys or an end that come between wake the wait.
  function waitForKeys(timeoutMs) {
    const came = Atomics.load(control, KEYS_CAME);
    if (available() !== 0 || ended()) return;
    if (timeoutMs === Infinity) post({ type: 'waiting' });
    Atomics.wait(control, KEYS_CAME, came, timeoutMs);
  }

  function takeKeys(into) {
    const count = Math.min(available(), into.length);
    let read = control[KEYS_READ];
    for (let i = 0; i < count; ++i) {
      into[i] = ring[(read >>> 0) % RING_SIZE];
      read = (read + 1) | 0;
    }
    Atomics.store(control, KEYS_READ, read);
    if (count > 0 && Atomics.compareExchange(control, ROOM_WANTED, 1, 0) === 1) post({ type: 'room' });
    return count;
  }

  // A write returns once the page holds no more than OUTPUT_LIMIT bytes it has
  // not drawn: a program that writes without end waits for the screen, as on
  // a terminal, and the page's memory stays flat.
  function waitForScreen() {
    for (;;) {
      const drawn = Atomics.load(control, OUTPUT_DRAWN);
      if (((Atomics.load(control, OUTPUT_POSTED) - drawn) | 0) <= OUTPUT_LIMIT) return;
      Atomics.wait(control, OUTPUT_DRAWN, drawn);
    }
  }

  function iovecs(pointer, count) {
    const data = view();
    const list = [];
    for (let i = 0; i < count; ++i) {
      list.push({ start: data.getUint32(pointer + i * 8, true), length: data.getUint32(pointer + i * 8 + 4, true) });
    }
    return list;
  }

  function strings(list, pointersAt, bufferAt) {
    const data = view();
    let at = bufferAt;
    list.forEach((text, i) => {
      const encoded = encoder.encode(`${text}\0`);
      bytes().set(encoded, at);
      data.setUint32(pointersAt + i * 4, at, true);
      at += encoded.length;
    });
    return ESUCCESS;
  }

  function sizes(list, countAt, lengthAt) {
    const data = view();
    data.setUint32(countAt, list.length, true);
    data.setUint32(lengthAt, list.reduce((sum, text) => sum + encoder.encode(text).length + 1, 0), true);
    return ESUCCESS;
  }

  const isStandard = (fd) => fd >= 0 && fd <= 2;

  // Subscriptions of 48 bytes: userdata, tag, then the clock's id, timeout
  // and flags, or the descriptor; events of 32 bytes.
  function readSubscriptions(subscriptionsAt, count) {
    const data = view();
    const clocks = [];
    const reads = [];
    for (let i = 0; i < count; ++i) {
      const at = subscriptionsAt + i * 48;
      const userdata = data.getBigUint64(at, true);
      const tag = data.getUint8(at + 8);
      if (tag === EVENTTYPE_CLOCK) {
        const clock = data.getUint32(at + 16, true);
        const timeout = data.getBigUint64(at + 24, true);
        const absolute = (data.getUint16(at + 40, true) & SUBCLOCKFLAGS_ABSTIME) !== 0;
        const delay = absolute ? Number(timeout - nowNs(clock)) / 1e6 : Number(timeout) / 1e6;
        clocks.push({ userdata, deadline: performance.now() + Math.max(0, delay) });
      } else {
        reads.push({ userdata, tag, fd: data.getUint32(at + 16, true) });
      }
    }
    return { clocks, reads };
  }

  function writeEvents(eventsAt, events, eventCountAt) {
    const out = view();
    events.forEach((event, i) => {
      const at = eventsAt + i * 32;
      for (let j = 0; j < 32; ++j) out.setUint8(at + j, 0);
      out.setBigUint64(at, event.userdata, true);
      out.setUint16(at + 8, event.error, true);
      out.setUint8(at + 10, event.type);
      out.setBigUint64(at + 16, BigInt(event.bytes), true);
    });
    out.setUint32(eventCountAt, events.length, true);
  }

  const wasi = {
    args_get: (pointers, buffer) => strings(args, pointers, buffer),
    args_sizes_get: (count, length) => sizes(args, count, length),
    environ_get: (pointers, buffer) => strings(env, pointers, buffer),
    environ_sizes_get: (count, length) => sizes(env, count, length),

    clock_res_get(clock, resultAt) {
      if (clock > CLOCK_THREAD_CPUTIME) return EINVAL;
      view().setBigUint64(resultAt, 1000n, true);
      return ESUCCESS;
    },
    clock_time_get(clock, precision, resultAt) {
      if (clock > CLOCK_THREAD_CPUTIME) return EINVAL;
      view().setBigUint64(resultAt, nowNs(clock), true);
      return ESUCCESS;
    },

    fd_write(fd, iovs, count, writtenAt) {
      if (fd !== 1 && fd !== 2) return EBADF;
      const memoryBytes = bytes();
      const list = iovecs(iovs, count);
      const asked = list.reduce((sum, { length }) => sum + length, 0);
      const total = asked > 0 && writeAtMost ? Math.max(1, Math.min(asked, writeAtMost(asked))) : asked;
      const out = new Uint8Array(total);
      let at = 0;
      for (const { start, length } of list) {
        const taken = Math.min(length, total - at);
        out.set(memoryBytes.subarray(start, start + taken), at);
        at += taken;
        if (at === total) break;
      }
      if (total > 0) {
        Atomics.add(control, OUTPUT_POSTED, total);
        post({ type: 'output', fd, bytes: out }, [out.buffer]);
        waitForScreen();
      }
      view().setUint32(writtenAt, total, true);
      return ESUCCESS;
    },

    // A read of no bytes returns at once; any other waits for a key, or the
    // end of input, and takes what there is, up to the room asked for.
    fd_read(fd, iovs, count, readAt) {
      if (fd !== 0) return EBADF;
      const list = iovecs(iovs, count);
      let total = 0;
      const room = list.reduce((sum, { length }) => sum + length, 0);
      if (room > 0) {
        while (available() === 0 && !ended()) waitForKeys(Infinity);
        let left = readAtMost ? Math.max(1, Math.min(room, readAtMost(room))) : room;
        for (const { start, length } of list) {
          const got = takeKeys(bytes().subarray(start, start + Math.min(length, left)));
          left -= got;
          total += got;
          if (got < length) break;
        }
      }
      view().setUint32(readAt, total, true);
      return ESUCCESS;
    },

    fd_fdstat_get(fd, statAt) {
      if (!isStandard(fd)) return EBADF;
      const data = view();
      for (let i = 0; i < 24; ++i) data.setUint8(statAt + i, 0);
      data.setUint8(statAt, terminal ? FILETYPE_CHARACTER_DEVICE : FILETYPE_UNKNOWN);
      data.setBigUint64(statAt + 8, STREAM_RIGHTS, true);
      data.setBigUint64(statAt + 16, STREAM_RIGHTS, true);
      return ESUCCESS;
    },
    fd_fdstat_set_flags: (fd) => (isStandard(fd) ? ESUCCESS : EBADF),
    fd_close: (fd) => (isStandard(fd) ? ESUCCESS : EBADF),
    fd_seek: (fd) => (isStandard(fd) ? ESPIPE : EBADF),
    fd_prestat_get: () => EBADF,
    fd_prestat_dir_name: () => EBADF,

    poll_oneoff(subscriptionsAt, eventsAt, count, eventCountAt) {
      if (count === 0) return EINVAL;
      const { clocks, reads } = readSubscriptions(subscriptionsAt, count);
      const deadline = Math.min(Infinity, ...clocks.map((clock) => clock.deadline));
      const events = [];
      for (;;) {
        for (const read of reads) {
          if (read.fd !== 0 || read.tag !== EVENTTYPE_FD_READ) {
            events.push({ userdata: read.userdata, error: EBADF, type: read.tag, bytes: 0 });
          } else if (available() > 0 || ended()) {
            events.push({ userdata: read.userdata, error: ESUCCESS, type: read.tag, bytes: available() });
          }
        }
        const now = performance.now();
        if (events.length === 0) {
          for (const clock of clocks) {
            if (clock.deadline <= now) events.push({ userdata: clock.userdata, error: ESUCCESS, type: EVENTTYPE_CLOCK, bytes: 0 });
          }
        }
        if (events.length > 0) break;
        const left = deadline - now;
        if (reads.length > 0) {
          waitForKeys(left);
        } else {
          Atomics.wait(control, SLEEPER, 0, left);
        }
      }
      writeEvents(eventsAt, events, eventCountAt);
      return ESUCCESS;
    },

    proc_exit(code) {
      throw new ModuleExit(code);
    },
    // The browser gives at most 64 KiB of random bytes a call.
    random_get(at, length) {
      for (let done = 0; done < length; done += 65536) {
        crypto.getRandomValues(bytes().subarray(at + done, at + Math.min(length, done + 65536)));
      }
      return ESUCCESS;
    },
    sched_yield: () => ESUCCESS,
  };

  return {
    wasi,
    // Whatever else a module asks of WASI, it is told the call is not there.
    imports: {
      wasi_snapshot_preview1: new Proxy(wasi, { get: (target, name) => target[name] ?? (() => ENOSYS) }),
    },
    useMemory(instanceMemory) {
      memory = instanceMemory;
    },
  };
}

// Runs an instantiated module to its end: its exit code, whether it returned
// from its start or called proc_exit. Any other failure is thrown on.
export function runInstance(host, instance) {
  host.useMemory(instance.exports.memory);
  try {
    instance.exports._start();
    return 0;
  } catch (error) {
    if (error instanceof ModuleExit) return error.code;
    throw error;
  }
}
