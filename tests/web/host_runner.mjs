// Runs a module on the page's WASI host under Node, in a thread (as the page
// runs it in a worker), with this thread in the page's place: it puts keys
// into the ring, ends the input where a test means a pipe's end, takes the
// output, and draws it (at once, or when the test says), so that a test waits
// on what the module did, never on the clock.
import { Worker } from 'node:worker_threads';

import { endInput, noteDrawn, putKeys, SHARED_SIZE, sharedViews } from '../../web/wasi_host.js';
import { createKeyFeed } from '../../web/key_feed.js';

// `module` is a file, or a compiled module; `seed` makes reads and writes
// take random parts (host_thread.mjs).
export function runOnHost(module, { args = ['module'], env = [], terminal = true, drawAtOnce = true, onOutput, seed } = {}) {
  const shared = new SharedArrayBuffer(SHARED_SIZE);
  const { control, ring } = sharedViews(shared);
  const keys = createKeyFeed(control, ring);
  const chunks = [];
  const watchers = new Set();
  const run = {
    control,
    ring,
    keys,
    chunks,
    waits: 0,
    rooms: 0,
    drawn: 0,
    exited: null,
    // Puts bytes straight into the ring; gives how many fitted.
    put: (bytes) => putKeys(control, ring, typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes),
    end: () => endInput(control),
    draw(count = run.posted() - run.drawn) {
      run.drawn += count;
      noteDrawn(control, count);
    },
    posted: () => chunks.reduce((sum, chunk) => sum + chunk.length, 0),
    output: () => Buffer.concat(chunks),
    // Resolves once `condition(run)` holds, looked at after every message.
    until(condition) {
      if (condition(run)) return Promise.resolve(run);
      return new Promise((done, fail) => watchers.add({ condition, done, fail }));
    },
    terminate: () => worker.terminate(),
  };
  const worker = new Worker(new URL('./host_thread.mjs', import.meta.url), {
    workerData: {
      ...(typeof module === 'string' ? { modulePath: module } : { module }), args, env, shared, terminal, seed,
    },
  });
  const look = () => {
    for (const watcher of watchers) {
      let holds;
      try {
        holds = watcher.condition(run);
      } catch (error) {
        watchers.delete(watcher);
        watcher.fail(error);
        continue;
      }
      if (holds) {
        watchers.delete(watcher);
        watcher.done(run);
      }
    }
  };
  worker.on('message', (message) => {
    if (message.type === 'output') {
      const bytes = Buffer.from(message.bytes);
      chunks.push(bytes);
      onOutput?.(run, bytes);
      if (drawAtOnce) run.draw(bytes.length);
    } else if (message.type === 'waiting') {
      run.waits += 1;
    } else if (message.type === 'room') {
      run.rooms += 1;
      keys.feed();
    } else if (message.type === 'exit') {
      run.exited = { code: message.code, failure: message.failure };
    }
    look();
  });
  worker.on('error', (error) => {
    run.exited = { code: null, failure: String(error) };
    look();
  });
  run.exit = run.until((r) => r.exited !== null).then((r) => r.exited);
  return run;
}
