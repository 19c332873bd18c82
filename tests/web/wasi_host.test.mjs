// The WASI calls of the page's host (web/wasi_host.js) and of the Node runner
// (web/wasi_run.mjs), call by call: reads of 0 and 1 bytes and into split
// buffers, the ring at its wrap, writes of split buffers, a write that waits
// for the screen, both clocks, pauses and polls, exit codes, the keys held
// for room in the ring. Calls that return at once are made here on a memory
// of the test's own; those that wait run a module of the tests' own
// (wasi_probe.wasm) in a thread, as the page's worker runs it.
//   node --test tests/web/wasi_host.test.mjs
// with CONSOLE80_WASM_TEST_BIN (the probe) and CONSOLE80_WASM_BIN (the programs).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join, resolve } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  createHost, INPUT_ENDED, KEYS_READ, KEYS_WRITTEN, OUTPUT_LIMIT, OUTPUT_POSTED, putKeys, RING_SIZE, ringRoom,
  ROOM_WANTED, runInstance, SHARED_SIZE, sharedViews,
} from '../../web/wasi_host.js';
import { createKeyFeed, PASTE_LIMIT } from '../../web/key_feed.js';
import { runOnHost } from './host_runner.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const testBin = process.env.CONSOLE80_WASM_TEST_BIN ?? join(source, 'build/wasm/test-bin');
const wasmBin = process.env.CONSOLE80_WASM_BIN ?? join(source, 'build/wasm/bin');
const probe = join(testBin, 'wasi_probe.wasm');
const runner = join(source, 'web/wasi_run.mjs');
const wasiFlags = Number(process.versions.node.split('.')[0]) < 20 ? ['--experimental-wasi-unstable-preview1'] : [];

const ESUCCESS = 0;
const EBADF = 8;
const EINVAL = 28;

// A host on a memory of the test's own, its calls made directly.
function directHost({ keys = '', startAt = 0, terminal = true } = {}) {
  const shared = new SharedArrayBuffer(SHARED_SIZE);
  const { control, ring } = sharedViews(shared);
  control[KEYS_WRITTEN] = startAt;
  control[KEYS_READ] = startAt;
  const posted = [];
  const host = createHost({ shared, post: (message) => posted.push(message), terminal });
  const memory = new WebAssembly.Memory({ initial: 2 });
  host.useMemory(memory);
  if (keys) putKeys(control, ring, new TextEncoder().encode(keys));
  const data = new DataView(memory.buffer);
  const bytes = new Uint8Array(memory.buffer);
  // Buffers from 4096 on, their list at 1024, the result at 16.
  const layOut = (lengths) => {
    let at = 4096;
    lengths.forEach((length, i) => {
      data.setUint32(1024 + i * 8, at, true);
      data.setUint32(1024 + i * 8 + 4, length, true);
      at += length + 16;
    });
  };
  const piecesOf = (lengths, total) => {
    const pieces = [];
    let at = 4096;
    let left = total;
    for (const length of lengths) {
      const here = Math.min(left, length);
      pieces.push(new TextDecoder().decode(bytes.subarray(at, at + here)));
      left -= here;
      at += length + 16;
    }
    return pieces;
  };
  return {
    control,
    ring,
    posted,
    host,
    read(lengths) {
      layOut(lengths);
      const error = host.wasi.fd_read(0, 1024, lengths.length, 16);
      const count = data.getUint32(16, true);
      return { error, count, pieces: piecesOf(lengths, count) };
    },
    write(texts, fd = 1) {
      const encoded = texts.map((text) => new TextEncoder().encode(text));
      layOut(encoded.map((piece) => piece.length));
      let at = 4096;
      for (const piece of encoded) {
        bytes.set(piece, at);
        at += piece.length + 16;
      }
      return { error: host.wasi.fd_write(fd, 1024, texts.length, 16), count: data.getUint32(16, true) };
    },
    clock(id) {
      const error = host.wasi.clock_time_get(id, 1000n, 16);
      return { error, ns: data.getBigUint64(16, true) };
    },
  };
}

describe('fd_read takes what the ring has, up to the room of its buffers', () => {
  const cases = [
    { keys: 'abc', lengths: [0], count: 0, pieces: [''] },
    { keys: '', lengths: [0], count: 0, pieces: [''] },
    { keys: '', lengths: [0, 0], count: 0, pieces: ['', ''] },
    { keys: 'abc', lengths: [1], count: 1, pieces: ['a'] },
    { keys: 'a', lengths: [1], count: 1, pieces: ['a'] },
    { keys: 'abc', lengths: [0, 1024], count: 3, pieces: ['', 'abc'] },
    { keys: 'abc', lengths: [1, 1], count: 2, pieces: ['a', 'b'] },
    { keys: 'abcd', lengths: [2, 5], count: 4, pieces: ['ab', 'cd'] },
    { keys: 'ab', lengths: [4, 4], count: 2, pieces: ['ab', ''] },
    { keys: 'abcdef', lengths: [2, 0, 3], count: 5, pieces: ['ab', '', 'cde'] },
  ];
  for (const { keys, lengths, count, pieces } of cases) {
    test(`${JSON.stringify(keys)} into [${lengths}]`, () => {
      const host = directHost({ keys });
      const result = host.read(lengths);
      assert.deepEqual(result, { error: ESUCCESS, count, pieces });
      assert.equal(host.control[KEYS_READ], count, 'what was taken is counted');
    });
  }

  test('a descriptor other than standard input is refused', () => {
    const host = directHost({ keys: 'a' });
    host.control[KEYS_READ] = 0;
    assert.equal(host.host.wasi.fd_read(1, 1024, 0, 16), EBADF);
  });

  test('at the end of input, an empty ring reads as 0 bytes', () => {
    const host = directHost();
    host.control[INPUT_ENDED] = 1;
    assert.deepEqual(host.read([16]), { error: ESUCCESS, count: 0, pieces: [''] });
  });
});

describe('the ring of keys at its wrap', () => {
  for (const startAt of [RING_SIZE - 2, RING_SIZE - 1, RING_SIZE, 2 ** 31 - 2, -2]) {
    test(`keys put and taken from position ${startAt} come back as typed`, () => {
      const host = directHost({ startAt, keys: 'xyz' });
      assert.deepEqual(host.read([8]), { error: ESUCCESS, count: 3, pieces: ['xyz'] });
      assert.equal(ringRoom(host.control), RING_SIZE);
    });
  }

  test('a full ring takes no more keys, and room comes back as keys are taken', () => {
    const host = directHost({ startAt: RING_SIZE - 5 });
    assert.equal(putKeys(host.control, host.ring, new Uint8Array(RING_SIZE + 10).fill(65)), RING_SIZE);
    assert.equal(ringRoom(host.control), 0);
    assert.equal(putKeys(host.control, host.ring, new Uint8Array([66])), 0);
    assert.equal(host.read([7]).count, 7);
    assert.equal(ringRoom(host.control), 7);
  });

  test('keys taken while the page holds some back post room, once', () => {
    const host = directHost({ keys: 'abc' });
    Atomics.store(host.control, ROOM_WANTED, 1);
    host.read([1]);
    host.read([1]);
    assert.deepEqual(host.posted, [{ type: 'room' }]);
    assert.equal(host.control[ROOM_WANTED], 0);
  });
});

describe('fd_write', () => {
  const cases = [
    { texts: ['ab', '', 'c'], output: 'abc' },
    { texts: ['x'], output: 'x' },
    { texts: ['', 'é€'], output: 'é€' },
  ];
  for (const { texts, output } of cases) {
    test(`of ${JSON.stringify(texts)} posts ${JSON.stringify(output)} in one message, counted`, () => {
      const host = directHost();
      const written = new TextEncoder().encode(output).length;
      assert.deepEqual(host.write(texts), { error: ESUCCESS, count: written });
      assert.equal(host.posted.length, 1);
      assert.equal(new TextDecoder().decode(host.posted[0].bytes), output);
      assert.equal(host.control[OUTPUT_POSTED], written);
    });
  }

  test('of nothing posts nothing and counts 0', () => {
    const host = directHost();
    assert.deepEqual(host.write(['', '']), { error: ESUCCESS, count: 0 });
    assert.deepEqual(host.write([]), { error: ESUCCESS, count: 0 });
    assert.deepEqual(host.posted, []);
  });

  test('to standard error is posted as such; to standard input, refused', () => {
    const host = directHost();
    assert.equal(host.write(['e'], 2).error, ESUCCESS);
    assert.equal(host.posted[0].fd, 2);
    assert.equal(host.write(['e'], 0).error, EBADF);
  });

  test('waits while the page holds more than the bound not drawn: the flood stays within it', async () => {
    const lines = 40000;
    let worst = 0;
    let drawing = false;
    // The screen draws late, in batches, as a busy page does.
    const run = runOnHost(probe, {
      args: ['probe', `flood:${lines}`],
      drawAtOnce: false,
      onOutput(r) {
        worst = Math.max(worst, Atomics.load(r.control, OUTPUT_POSTED) - r.drawn);
        if (!drawing && r.posted() - r.drawn > OUTPUT_LIMIT / 2) {
          drawing = true;
          setImmediate(() => {
            drawing = false;
            r.draw();
          });
        }
      },
    });
    try {
      const { code } = await run.exit;
      assert.equal(code, 0);
      assert.equal(run.posted(), lines * 80);
      // One write of the module past the bound at most: its buffer of 64 lines.
      assert.ok(worst <= OUTPUT_LIMIT + 64 * 81, `${worst} bytes were not drawn at once`);
      assert.ok(worst > OUTPUT_LIMIT / 2, 'the screen was never behind');
    } finally {
      await run.terminate();
    }
  });

  test('a module writing while nothing is drawn stops at the bound and goes on once it is drawn', async () => {
    const run = runOnHost(probe, { args: ['probe', 'flood:40000', 'read:1'], drawAtOnce: false });
    try {
      await run.until((r) => r.posted() > OUTPUT_LIMIT);
      // It waits in its write: no more output can come until something is drawn.
      assert.ok(Atomics.load(run.control, OUTPUT_POSTED) <= OUTPUT_LIMIT + 64 * 81);
      run.draw();
      await run.until((r) => r.posted() > 2 * OUTPUT_LIMIT);
      run.draw();
      const drawEverything = setInterval(() => run.draw(), 0);
      await run.until((r) => r.waits > 0);
      clearInterval(drawEverything);
      assert.equal(run.posted(), 40000 * 80, 'its read is reached after all its lines');
    } finally {
      await run.terminate();
    }
  });
});

describe('the clocks', () => {
  test('the time of day is the time of day, in nanoseconds', () => {
    const before = BigInt(Date.now() - 1000) * 1000000n;
    const { error, ns } = directHost().clock(0);
    const after = BigInt(Date.now() + 1000) * 1000000n;
    assert.equal(error, ESUCCESS);
    assert.ok(ns >= before && ns <= after, `${ns} is not now`);
  });

  test('the monotonic clock goes on and is not the time of day', () => {
    const host = directHost();
    const first = host.clock(1);
    const second = host.clock(1);
    assert.equal(first.error, ESUCCESS);
    assert.ok(second.ns >= first.ns);
    assert.ok(first.ns < BigInt(Date.now() - 1000) * 1000000n);
  });

  test('a clock WASI does not have is refused', () => {
    assert.equal(directHost().clock(4).error, EINVAL);
    assert.equal(directHost().host.wasi.clock_res_get(4, 16), EINVAL);
  });
});

// The probe's lines, once it has run to its end on the host.
async function probeOnHost(commands, { keys, end = true, terminal = true } = {}) {
  const run = runOnHost(probe, { args: ['probe', ...commands], terminal });
  try {
    if (keys !== undefined) run.put(keys);
    if (end) run.end();
    const exited = await run.exit;
    return { ...exited, output: run.output().toString('latin1'), waits: run.waits };
  } finally {
    await run.terminate();
  }
}

// The same under the Node runner, piped.
function probeUnderNode(commands, input = '') {
  return new Promise((done, fail) => {
    const child = spawn(process.execPath, [...wasiFlags, '--no-warnings', runner, probe, ...commands],
      { stdio: ['pipe', 'pipe', 'pipe'], env: {} });
    const output = [];
    child.stdout.on('data', (chunk) => output.push(chunk));
    child.stderr.on('data', () => {});
    child.on('error', fail);
    child.on('close', (code) => done({ code, output: Buffer.concat(output).toString('latin1') }));
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

const runtimes = [['the page\u2019s host', (commands, keys) => probeOnHost(commands, { keys })],
  ['the Node runner', (commands, keys) => probeUnderNode(commands, keys)]];

for (const [runtime, probeWith] of runtimes) {
  describe(`a module under ${runtime}`, () => {
    test('reads of 0 and 1 bytes and into split buffers', async () => {
      const { code, output } = await probeWith(['read:0', 'read:1', 'read:0,1024', 'read:1'], 'abcd');
      assert.equal(code, 0);
      const lines = output.split('\n');
      assert.equal(lines[0], 'read error 0 bytes 0 ""');
      assert.equal(lines[1], 'read error 0 bytes 1 "a"');
      assert.equal(lines[2], 'read error 0 bytes 3 "|bcd"');
      assert.equal(lines[3], 'read error 0 bytes 0 ""', 'the end of input');
    });

    test('a write of split buffers', async () => {
      const { code, output } = await probeWith(['write:ab,,c']);
      assert.equal(code, 0);
      assert.equal(output, 'abc\nwrite error 0 bytes 3\n');
    });

    for (const [commands, expected] of [[['exit:3'], 3], [['return:5'], 5], [['exit:0'], 0], [[], 0], [['exit:255'], 255]]) {
      test(`${commands.join(' ') || 'a module that returns'} ends with exit code ${expected}`, async () => {
        assert.equal((await probeWith(commands)).code, expected);
      });
    }

    test('both clocks: the time of day, and a monotonic clock apart from it', async () => {
      const before = BigInt(Date.now() - 2000) * 1000000n;
      const { output } = await probeWith(['clocks']);
      const after = BigInt(Date.now() + 2000) * 1000000n;
      const [, realtime, monotonic] = /^clocks realtime (\d+) monotonic (\d+)$/m.exec(output).map((x, i) => (i ? BigInt(x) : x));
      assert.ok(realtime >= before && realtime <= after, `the time of day ${realtime}`);
      assert.notEqual(monotonic, realtime);
    });

    test('a pause takes its time', async () => {
      const { output } = await probeWith(['sleep:60']);
      const [, count, ms] = /^poll error 0 events (\d+) clock ms (\d+)$/m.exec(output);
      assert.equal(count, '1');
      // Node's own WASI times a pause on its event loop's clock, kept in whole
      // milliseconds, so a pause it runs may end up to a millisecond short;
      // the page's host waits on the fine clock itself.
      const least = runtime === 'the Node runner' ? 59 : 60;
      assert.ok(Number(ms) >= least, `a pause of 60 ms took ${ms} ms`);
    });
  });
}

describe('poll_oneoff on the page\u2019s host', () => {
  for (const keys of ['x', 'xy']) {
    test(`with ${keys.length} key${keys.length > 1 ? 's' : ''} in the ring, standard input is ready at once, with their count`, async () => {
      const { output } = await probeOnHost(['poll:600000'], { keys, end: false });
      assert.match(output, new RegExp(`^poll error 0 events 1 stdin:${keys.length} ms \\d+$`, 'm'));
    });
  }

  test('at the end of input, standard input is ready at once', async () => {
    const { output } = await probeOnHost(['poll:600000']);
    assert.match(output, /^poll error 0 events 1 stdin:0 ms \d+$/m);
  });

  test('without keys, the clock ends the wait', async () => {
    const run = runOnHost(probe, { args: ['probe', 'poll:40', 'read:1'] });
    try {
      await run.until((r) => r.waits > 0);
      assert.match(run.output().toString(), /^poll error 0 events 1 clock ms (4\d|[5-9]\d|\d{3,})$/m);
      run.put('k');
      assert.equal((await run.exit).code, 0);
      assert.match(run.output().toString(), /read error 0 bytes 1 "k"/);
    } finally {
      await run.terminate();
    }
  });

  test('a key typed during the wait ends it', async () => {
    const run = runOnHost(probe, { args: ['probe', 'read:0', 'poll:600000'] });
    try {
      await run.until((r) => r.posted() > 0);
      run.put('z');
      assert.equal((await run.exit).code, 0);
      assert.match(run.output().toString(), /poll error 0 events 1 stdin:1 ms \d+/);
    } finally {
      await run.terminate();
    }
  });

  test('no subscriptions: refused', () => {
    assert.equal(directHost().host.wasi.poll_oneoff(1024, 2048, 0, 16), EINVAL);
  });
});

describe('a read waits for keys', () => {
  test('the page is told of the wait, and the key typed then is read', async () => {
    const run = runOnHost(probe, { args: ['probe', 'read:4'] });
    try {
      await run.until((r) => r.waits === 1);
      assert.equal(run.output().length, 0);
      run.put('q');
      assert.equal((await run.exit).code, 0);
      assert.equal(run.output().toString(), 'read error 0 bytes 1 "q"\n');
    } finally {
      await run.terminate();
    }
  });
});

describe('keys held back for room in the ring', () => {
  // A host taking keys in reads of `size`, on the page's side of the feed.
  function feedAndTake(texts, size) {
    const host = directHost();
    // An empty ring then reads as the end, rather than waiting.
    host.control[INPUT_ENDED] = 1;
    const feed = createKeyFeed(host.control, host.ring);
    const cuts = texts.map((text) => feed.type(text));
    let taken = '';
    for (;;) {
      const { count, pieces } = host.read([size]);
      if (count === 0) break;
      taken += pieces[0];
      while (host.posted.length > 0) if (host.posted.shift().type === 'room') feed.feed();
    }
    return { taken, cuts, held: feed.heldBytes() };
  }

  test('a paste four times the ring goes in whole, in order, with keys typed after it', () => {
    const paste = Array.from({ length: 30000 }, (_, i) => `${i}\r`).join('');
    assert.ok(paste.length > 2 * RING_SIZE);
    const { taken, cuts, held } = feedAndTake([paste, 'after'], 4000);
    assert.equal(taken, `${paste}after`);
    assert.deepEqual(cuts, [null, null]);
    assert.equal(held, 0);
  });

  test('a paste of the bound goes in whole; one byte more is cut, and where is said', () => {
    const whole = 'a'.repeat(PASTE_LIMIT);
    assert.deepEqual(feedAndTake([whole], 65536).cuts, [null]);
    const over = `${'b\r'.repeat(PASTE_LIMIT / 2 - 3)}last line!`;
    const { taken, cuts } = feedAndTake([over], 65536);
    assert.equal(taken.length, PASTE_LIMIT);
    assert.deepEqual(cuts, [{ keptBytes: PASTE_LIMIT, totalBytes: PASTE_LIMIT + 4, line: PASTE_LIMIT / 2 - 2, before: 'last l' }]);
  });

  test('a cut falls between whole characters', () => {
    const { taken, cuts } = feedAndTake([`${'x'.repeat(PASTE_LIMIT - 1)}€`], 65536);
    assert.equal(taken, 'x'.repeat(PASTE_LIMIT - 1));
    assert.equal(cuts[0].keptBytes, PASTE_LIMIT - 1);
  });
});

describe('a program\u2019s pauses on the page\u2019s host', { concurrency: 2 }, () => {
  // Each pause shows what came before it: the output comes out in a write
  // (or more) for each of randomplaces' 100 pauses, piped and on the terminal.
  for (const terminal of [true, false]) {
    test(`randomplaces writes before each of its pauses (${terminal ? 'a terminal' : 'piped'})`, async () => {
      const run = runOnHost(join(wasmBin, 'randomplaces.wasm'), {
        args: ['randomplaces'], terminal, env: terminal ? ['TERM=xterm-256color', 'LANG=C.UTF-8'] : [],
      });
      try {
        run.end();
        const { code } = await run.exit;
        assert.equal(code, 0);
        assert.ok(run.chunks.length >= 100, `${run.chunks.length} writes for 100 pauses`);
      } finally {
        await run.terminate();
      }
    });
  }
});
