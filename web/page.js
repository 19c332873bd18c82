// The page: the fourteen programs, one at a time, in an 80 x 25 terminal
// emulator with the console's colours. Each runs as a WASI module in a Web
// Worker (worker.js); the keys typed into the terminal reach it through a
// SharedArrayBuffer, on which the worker waits when the module reads. What the
// module writes goes to the terminal as it is, byte for byte.
import { Terminal } from './vendor/xterm.mjs';

const demos = ['carryflags', 'incdec', 'expression', 'offsetloads', 'arraysum', 'stringcopy'];
const interactive = ['colorname', 'colormatrix', 'addtwo', 'addthrice', 'readten', 'randomints',
  'randomletters', 'randomplaces'];
const programs = [...demos, ...interactive];

// The console's sixteen colours in the terminal's order (red and blue the
// other way round from the console's bits): the palette of docs/screens.
const theme = {
  foreground: '#c0c0c0', background: '#000000', cursor: '#c0c0c0', cursorAccent: '#000000',
  black: '#000000', red: '#800000', green: '#008000', yellow: '#808000',
  blue: '#000080', magenta: '#800080', cyan: '#008080', white: '#c0c0c0',
  brightBlack: '#808080', brightRed: '#ff0000', brightGreen: '#00ff00', brightYellow: '#ffff00',
  brightBlue: '#0000ff', brightMagenta: '#ff00ff', brightCyan: '#00ffff', brightWhite: '#ffffff',
};

// What the module finds in its environment: a terminal that takes escape
// sequences, in UTF-8.
const environment = ['TERM=xterm-256color', 'LANG=C.UTF-8'];
const RING_START = 16;
const RING_SIZE = 65536;
const encoder = new TextEncoder();

// What the page's tests read: the run's state, counted in steps they can wait on.
const state = {
  program: null,
  runs: 0,          // runs started
  waits: 0,         // times the module waited for a key, its output before on the screen
  waiting: false,   // it waits now, and no key has been typed since
  exitCode: null,   // the last run's exit code, once it has ended
  ended: false,
  outputBytes: 0,   // what this run wrote to the terminal
  // Milliseconds from the page's start to the first wait for a key, and from
  // the last key typed to the first output after it on the screen.
  firstWaitAt: null,
  keyAt: null,
  startedAt: null,  // when the module started, and ended, on the page's clock
  endedAt: null,
  echoMs: null,
};

const status = document.getElementById('status');
// An LF goes to column 0 as well, as a tty's output (ONLCR) has it by default:
// the module writes what a POSIX program writes to its terminal.
const term = new Terminal({
  cols: 80, rows: 25, scrollback: 0, theme, fontSize: 16, convertEol: true,
  fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, monospace', cursorBlink: false,
});
term.open(document.getElementById('terminal'));

let worker = null;
let control = null;
let ring = null;

function showStatus(text) {
  status.textContent = text;
}

function typeKeys(text) {
  if (!control) return;
  const keys = encoder.encode(text);
  let written = Atomics.load(control, 0);
  const read = Atomics.load(control, 1);
  if (((written - read) | 0) + keys.length > RING_SIZE) return;  // a terminal drops what it cannot hold
  for (const key of keys) {
    ring[(written >>> 0) % RING_SIZE] = key;
    written = (written + 1) | 0;
  }
  state.waiting = false;
  Atomics.store(control, 0, written);
  Atomics.notify(control, 0);
}

term.onData((data) => {
  if (state.ended) {
    start(state.program);
    return;
  }
  state.keyAt = performance.now();
  typeKeys(data);
});

function onWorkerMessage({ data }) {
  switch (data.type) {
    case 'output':
      state.outputBytes += data.bytes.length;
      term.write(data.bytes, () => {
        if (state.keyAt !== null) {
          state.echoMs = performance.now() - state.keyAt;
          state.keyAt = null;
        }
      });
      break;
    case 'waiting':
      // Shown once the terminal has drawn all that came before.
      term.write('', () => {
        state.waits += 1;
        state.waiting = true;
        state.firstWaitAt ??= performance.now();
        showStatus(`${state.program} is waiting for the keyboard.`);
      });
      break;
    case 'started':
      state.startedAt = performance.now();
      showStatus(`${state.program} is running.`);
      break;
    case 'exit':
      state.endedAt = performance.now();
      term.write('', () => {
        state.exitCode = data.code;
        state.ended = true;
        state.waiting = false;
        showStatus(data.failure
          ? `${state.program} failed: ${data.failure}. A key runs it again.`
          : `${state.program} ended with exit code ${data.code}. A key runs it again.`);
      });
      break;
    default:
      break;
  }
}

async function showSource(name) {
  const kind = demos.includes(name) ? 'programs/demos/' : interactive.includes(name) ? 'programs/interactive/' : '';
  document.getElementById('source-name').textContent = `${kind}${name}.cpp`;
  const response = await fetch(`sources/${name}.cpp`);
  document.getElementById('source-text').textContent = response.ok ? await response.text() : '';
}

function start(name) {
  worker?.terminate();
  const shared = new SharedArrayBuffer(RING_START + RING_SIZE);
  control = new Int32Array(shared, 0, 4);
  ring = new Uint8Array(shared, RING_START);
  state.program = name;
  state.runs += 1;
  state.ended = false;
  state.exitCode = null;
  state.waiting = false;
  state.outputBytes = 0;
  term.reset();
  term.focus();
  showStatus(`Loading ${name}…`);
  worker = new Worker('worker.js');
  worker.onmessage = onWorkerMessage;
  worker.postMessage({ type: 'start', moduleUrl: `programs/${name}.wasm`, name, shared, environment });
  for (const link of document.querySelectorAll('nav a')) {
    if (link.dataset.program === name) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
  showSource(name);
}

function listPrograms() {
  for (const [id, names] of [['demos', demos], ['interactive', interactive]]) {
    const list = document.getElementById(id);
    for (const name of names) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = `#${name}`;
      link.textContent = name;
      link.dataset.program = name;
      item.append(link);
      list.append(item);
    }
  }
}

// One of the fourteen, or a module of one's own put beside them
// (programs/NAME.wasm, its source as sources/NAME.cpp).
function programInAddress() {
  const name = location.hash.slice(1);
  return /^[A-Za-z0-9_-]+$/.test(name) ? name : 'colorname';
}

// SharedArrayBuffer needs a cross-origin isolated page: served with the two
// headers, or given them by the service worker, once it controls the page.
async function isolate() {
  if (crossOriginIsolated) return true;
  if (!('serviceWorker' in navigator) || sessionStorage.getItem('console80-isolating')) {
    showStatus('This page needs the headers Cross-Origin-Opener-Policy: same-origin and '
      + 'Cross-Origin-Embedder-Policy: require-corp (or a browser that runs its service worker).');
    return false;
  }
  sessionStorage.setItem('console80-isolating', '1');
  await navigator.serviceWorker.register('sw.js');
  await navigator.serviceWorker.ready;
  location.reload();
  return false;
}

listPrograms();
window.console80Page = { term, state, start, programs };
if (await isolate()) {
  sessionStorage.removeItem('console80-isolating');
  window.addEventListener('hashchange', () => start(programInAddress()));
  start(programInAddress());
}
