// Runs one console80 module, a plain WASI (preview 1) program, in this worker:
// the WASI calls it makes are answered here, standard output goes to the page
// as it is written, and reads of standard input block until the page has put
// keys into the shared buffer. A module reads synchronously, as a console
// program does, so the worker waits in Atomics.wait: for a key (fd_read, and
// poll_oneoff with a key in its subscriptions), and for the clock alone in
// a pause (poll_oneoff with clock subscriptions only). Nothing spins.
//
// The shared buffer, filled by the page from the terminal's keys:
//   Int32 [0]  bytes written by the page in all (wraps at 2^31)
//   Int32 [1]  bytes read by the module in all
//   Int32 [2]  unused; [3] a cell to wait on for the clock alone
//   bytes from 16 on: a ring of keys
'use strict';

const WRITTEN = 0;
const READ = 1;
const SLEEPER = 3;
const RING_START = 16;

const ESUCCESS = 0;
const EBADF = 8;
const EINVAL = 28;
const ENOSYS = 52;
const ESPIPE = 70;
const FILETYPE_CHARACTER_DEVICE = 2;
const EVENTTYPE_CLOCK = 0;
const EVENTTYPE_FD_READ = 1;
const SUBCLOCKFLAGS_ABSTIME = 1;
const CLOCK_REALTIME = 0;
// fd_read, fd_write, fd_fdstat_set_flags and poll_fd_readwrite: a terminal
// has no seek or tell, which is what tells wasi-libc's isatty that it is one.
const TERMINAL_RIGHTS = (1n << 1n) | (1n << 3n) | (1n << 6n) | (1n << 27n);

class ModuleExit extends Error {
  constructor(code) {
    super(`exit ${code}`);
    this.code = code;
  }
}

let memory = null;
let control = null;
let ring = null;
let args = [];
let env = [];
const encoder = new TextEncoder();

const bytes = () => new Uint8Array(memory.buffer);
const view = () => new DataView(memory.buffer);

function available() {
  return (Atomics.load(control, WRITTEN) - control[READ]) | 0;
}

// The page is told each time the module waits for a key with none there,
// after everything it wrote before.
function waitForKeys(timeoutMs) {
  const written = Atomics.load(control, WRITTEN);
  if (written !== control[READ]) return;
  if (timeoutMs === Infinity) postMessage({ type: 'waiting' });
  Atomics.wait(control, WRITTEN, written, timeoutMs);
}

function takeKeys(into, room) {
  const count = Math.min(available(), room);
  let read = control[READ];
  for (let i = 0; i < count; ++i) {
    into[i] = ring[(read >>> 0) % ring.length];
    read = (read + 1) | 0;
  }
  Atomics.store(control, READ, read);
  return count;
}

function iovecs(pointer, count) {
  const data = view();
  const list = [];
  for (let i = 0; i < count; ++i) {
    list.push([data.getUint32(pointer + i * 8, true), data.getUint32(pointer + i * 8 + 4, true)]);
  }
  return list;
}

// Nanoseconds of the monotonic clock (the page's performance.now) and of the
// time of day.
function nowNs(clock) {
  const ms = clock === CLOCK_REALTIME ? performance.timeOrigin + performance.now() : performance.now();
  return BigInt(Math.round(ms * 1e6));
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

const wasi = {
  args_get: (pointers, buffer) => strings(args, pointers, buffer),
  args_sizes_get: (count, length) => sizes(args, count, length),
  environ_get: (pointers, buffer) => strings(env, pointers, buffer),
  environ_sizes_get: (count, length) => sizes(env, count, length),

  clock_res_get(clock, resultAt) {
    view().setBigUint64(resultAt, 1000n, true);
    return ESUCCESS;
  },
  clock_time_get(clock, precision, resultAt) {
    view().setBigUint64(resultAt, nowNs(clock), true);
    return ESUCCESS;
  },

  fd_write(fd, iovs, count, writtenAt) {
    if (fd !== 1 && fd !== 2) return EBADF;
    const memoryBytes = bytes();
    let total = 0;
    const list = iovecs(iovs, count);
    for (const [, length] of list) total += length;
    const out = new Uint8Array(total);
    let at = 0;
    for (const [start, length] of list) {
      out.set(memoryBytes.subarray(start, start + length), at);
      at += length;
    }
    if (total > 0) postMessage({ type: 'output', fd, bytes: out }, [out.buffer]);
    view().setUint32(writtenAt, total, true);
    return ESUCCESS;
  },

  fd_read(fd, iovs, count, readAt) {
    if (fd !== 0) return EBADF;
    const list = iovecs(iovs, count);
    while (available() === 0) waitForKeys(Infinity);
    let total = 0;
    for (const [start, length] of list) {
      const got = takeKeys(bytes().subarray(start, start + length), length);
      total += got;
      if (got < length) break;
    }
    view().setUint32(readAt, total, true);
    return ESUCCESS;
  },

  fd_fdstat_get(fd, statAt) {
    if (!isStandard(fd)) return EBADF;
    const data = view();
    for (let i = 0; i < 24; ++i) data.setUint8(statAt + i, 0);
    data.setUint8(statAt, FILETYPE_CHARACTER_DEVICE);
    data.setBigUint64(statAt + 8, TERMINAL_RIGHTS, true);
    data.setBigUint64(statAt + 16, TERMINAL_RIGHTS, true);
    return ESUCCESS;
  },
  fd_fdstat_set_flags: (fd) => (isStandard(fd) ? ESUCCESS : EBADF),
  fd_close: (fd) => (isStandard(fd) ? ESUCCESS : EBADF),
  fd_seek: (fd) => (isStandard(fd) ? ESPIPE : EBADF),
  fd_prestat_get: () => EBADF,
  fd_prestat_dir_name: () => EBADF,

  // Subscriptions of 48 bytes: userdata, tag, then the clock's id, timeout
  // and flags, or the descriptor; events of 32 bytes.
  poll_oneoff(subscriptionsAt, eventsAt, count, eventCountAt) {
    if (count === 0) return EINVAL;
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
    const deadline = Math.min(Infinity, ...clocks.map((clock) => clock.deadline));
    const events = [];
    for (;;) {
      for (const read of reads) {
        if (read.fd !== 0 || read.tag !== EVENTTYPE_FD_READ) {
          events.push({ userdata: read.userdata, error: EBADF, type: read.tag, bytes: 0 });
        } else if (available() > 0) {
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
    return ESUCCESS;
  },

  proc_exit(code) {
    throw new ModuleExit(code);
  },
  random_get(at, length) {
    crypto.getRandomValues(bytes().subarray(at, at + length));
    return ESUCCESS;
  },
  sched_yield: () => ESUCCESS,
};

// Whatever else a module asks of WASI, it is told the call is not there.
const imports = {
  wasi_snapshot_preview1: new Proxy(wasi, {
    get: (target, name) => target[name] ?? (() => ENOSYS),
  }),
};

async function run({ moduleUrl, name, shared, environment }) {
  control = new Int32Array(shared, 0, 4);
  ring = new Uint8Array(shared, RING_START);
  args = [name];
  env = environment;
  let code = null;
  let failure = null;
  try {
    const { instance } = await WebAssembly.instantiateStreaming(fetch(moduleUrl), imports);
    memory = instance.exports.memory;
    postMessage({ type: 'started' });
    instance.exports._start();
    code = 0;
  } catch (error) {
    if (error instanceof ModuleExit) {
      code = error.code;
    } else {
      failure = String(error);
    }
  }
  postMessage({ type: 'exit', code, failure });
}

self.onmessage = ({ data }) => {
  if (data.type === 'start') run(data);
};
