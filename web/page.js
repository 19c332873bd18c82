// The page: the fourteen programs, and a user's own listed in
// programs/own.txt, one at a time, in an 80 x 25 terminal emulator with the
// console's colours. Each runs as a WASI module in a Web Worker (worker.js,
// wasi_host.js); the keys typed into the terminal reach it through shared
// memory, on which the worker waits when the module reads, and what the
// module writes goes to the terminal as it is, byte for byte, the module
// waiting while the screen is behind. Whatever keeps a program from running
// is said in the status line, with what to do.
import { noteDrawn, SHARED_SIZE, sharedViews } from './wasi_host.js';
import { createKeyFeed } from './key_feed.js';
import { openTerminal } from './terminal_view.js';
import { isolate, keepForOffline, watchForUpdates } from './isolation.js';

const demos = ['carryflags', 'incdec', 'expression', 'offsetloads', 'arraysum', 'stringcopy'];
const interactive = ['colorname', 'colormatrix', 'addtwo', 'addthrice', 'readten', 'randomints',
  'randomletters', 'randomplaces'];
const programs = [...demos, ...interactive];
// A user's own modules, listed by their build (see docs/web.md): each line
// "NAME" or "NAME SOURCE", NAME.wasm in programs/ and SOURCE in sources/.
const own = new Map();
const validName = (name) => /^[A-Za-z0-9_-]+$/.test(name);

// What the module finds in its environment: a terminal that takes escape
// sequences, in UTF-8.
const environment = ['TERM=xterm-256color', 'LANG=C.UTF-8'];

// What the page's tests read: the run's state, counted in steps they can wait on.
const state = {
  program: null,
  runs: 0,          // runs started
  waits: 0,         // times the module waited for a key, its output before on the screen
  waiting: false,   // it waits now, and no key has been typed since
  exitCode: null,   // the last run's exit code, once it has ended
  ended: false,
  outputBytes: 0,   // what this run wrote to the terminal
  drawnBytes: 0,    // what of it the terminal has drawn
  problem: null,    // why nothing runs, once that is known
  // Milliseconds from the page's start to the first wait for a key, and from
  // the last key typed to the first output after it on the screen.
  firstWaitAt: null,
  keyAt: null,
  startedAt: null,  // when the module started, and ended, on the page's clock
  endedAt: null,
  echoMs: null,
};

const status = document.getElementById('status');
const screenReader = document.getElementById('screen-reader');
const menu = document.getElementById('program-menu');
const narrow = matchMedia('(max-width: 52rem)');

let run = null;

function showStatus(text) {
  status.textContent = text;
  status.classList.remove('problem');
}

function showProblem(text) {
  state.problem = text;
  status.textContent = text;
  status.classList.add('problem');
}

function sourceOf(name) {
  if (demos.includes(name)) return { shown: `programs/demos/${name}.cpp`, file: `sources/${name}.cpp` };
  if (interactive.includes(name)) return { shown: `programs/interactive/${name}.cpp`, file: `sources/${name}.cpp` };
  const file = own.get(name) ?? `${name}.cpp`;
  return { shown: file, file: `sources/${file}` };
}

async function showSource(name) {
  const { shown, file } = sourceOf(name);
  document.getElementById('source-name').textContent = shown;
  const response = await fetch(file).catch(() => null);
  document.getElementById('source-text').textContent = response?.ok ? await response.text() : '';
}

function describeCut({ keptBytes, totalBytes, line, before }) {
  const count = (value) => value.toLocaleString('en-US');
  return `The paste was cut: only its first ${count(keptBytes)} of ${count(totalBytes)} bytes went in `
    + `(up to line ${count(line)}, after "${before}"): a paste of more than 1 MiB is cut there.`;
}

function whyUnavailable(name, { problem, detail }) {
  if (problem === 'missing') {
    return `There is no program "${name}" on this page: pick one from the list (a module of your own goes in `
      + `programs/${name}.wasm).`;
  }
  if (problem === 'invalid') return `programs/${name}.wasm is no WebAssembly module that this browser can run (${detail}).`;
  return `programs/${name}.wasm could not be fetched (${detail}): check the connection and reload the page.`;
}

// One run of a program: its worker, its shared memory, its terminal. Its
// messages count only while it is the page's run.
function startRun(name) {
  const shared = new SharedArrayBuffer(SHARED_SIZE);
  const { control, ring } = sharedViews(shared);
  const keys = createKeyFeed(control, ring);
  const worker = new Worker('worker.js', { type: 'module' });
  const current = () => run?.worker === worker;
  const view = openTerminal(document.getElementById('terminal'), {
    screenReaderMode: screenReader.checked,
    onData(data) {
      if (!current()) return;
      if (state.ended) {
        start(state.program);
        return;
      }
      state.keyAt = performance.now();
      state.waiting = false;
      const cut = keys.type(data);
      if (cut) showProblem(describeCut(cut));
    },
  });
  const { term } = view;
  const drawn = (count) => {
    state.drawnBytes += count;
    noteDrawn(control, count);
    if (state.keyAt !== null) {
      state.echoMs = performance.now() - state.keyAt;
      state.keyAt = null;
    }
  };
  worker.onmessage = ({ data }) => {
    if (!current()) return;
    switch (data.type) {
      case 'output':
        state.outputBytes += data.bytes.length;
        term.write(data.bytes, () => current() && drawn(data.bytes.length));
        break;
      case 'room':
        keys.feed();
        break;
      case 'waiting':
        // Shown once the terminal has drawn all that came before.
        term.write('', () => {
          if (!current()) return;
          state.waits += 1;
          state.waiting = true;
          state.firstWaitAt ??= performance.now();
          if (!state.problem) showStatus(`${state.program} is waiting for the keyboard.`);
        });
        break;
      case 'started':
        state.startedAt = performance.now();
        showStatus(`${state.program} is running.`);
        break;
      case 'unavailable':
        showProblem(whyUnavailable(name, data));
        break;
      case 'exit':
        state.endedAt = performance.now();
        term.write('', () => {
          if (!current()) return;
          state.exitCode = data.code;
          state.ended = true;
          state.waiting = false;
          if (data.failure) showProblem(`${state.program} failed: ${data.failure}. A key runs it again.`);
          else {
            const ended = `${state.program} ended with exit code ${data.code}. A key runs it again.`;
            if (state.problem) showProblem(`${state.problem} ${ended}`);
            else showStatus(ended);
          }
        });
        break;
      default:
        break;
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (current()) {
      showProblem('The page\u2019s worker (worker.js) did not start: reload the page; if that does not help, '
        + 'check that worker.js and wasi_host.js are on the server.');
    }
  };
  worker.postMessage({ type: 'start', moduleUrl: `programs/${name}.wasm`, name, shared, environment });
  term.focus();
  return { worker, view, term };
}

function start(name) {
  if (run) {
    run.worker.terminate();
    run.view.close();
  }
  Object.assign(state, {
    program: name, ended: false, exitCode: null, waiting: false, outputBytes: 0, drawnBytes: 0, problem: null,
  });
  state.runs += 1;
  showStatus(`Loading ${name}…`);
  run = startRun(name);
  for (const link of document.querySelectorAll('nav a[data-program]')) {
    if (link.dataset.program === name) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
  if (narrow.matches) menu.open = false;
  showSource(name);
  keepForOffline([`programs/${name}.wasm`, sourceOf(name).file]);
}

function addLink(list, name) {
  const item = document.createElement('li');
  const link = document.createElement('a');
  link.href = `#${name}`;
  link.textContent = name;
  link.dataset.program = name;
  // The program running already, picked again, starts afresh.
  link.addEventListener('click', () => {
    if (name === state.program && location.hash === `#${name}`) start(name);
  });
  item.append(link);
  list.append(item);
}

async function listOwnPrograms() {
  const response = await fetch('programs/own.txt').catch(() => null);
  if (!response?.ok) return;
  for (const line of (await response.text()).split('\n')) {
    const [name, source] = line.replace(/#.*/, '').trim().split(/\s+/);
    if (name && validName(name) && !programs.includes(name) && (!source || /^[A-Za-z0-9_.-]+$/.test(source))) {
      own.set(name, source ?? `${name}.cpp`);
    }
  }
  for (const name of own.keys()) addLink(document.getElementById('own'), name);
  document.getElementById('own-programs').hidden = own.size === 0;
}

function listPrograms() {
  for (const name of demos) addLink(document.getElementById('demos'), name);
  for (const name of interactive) addLink(document.getElementById('interactive'), name);
}

// One of the fourteen, or a module of one's own put beside them
// (programs/NAME.wasm, its source as sources/NAME.cpp).
function programInAddress() {
  const name = location.hash.slice(1);
  return validName(name) ? name : 'colorname';
}

function watchScreenReaderSwitch() {
  screenReader.checked = localStorage.getItem('console80-screen-reader') === 'on';
  screenReader.addEventListener('change', () => {
    localStorage.setItem('console80-screen-reader', screenReader.checked ? 'on' : 'off');
    if (run) run.term.options.screenReaderMode = screenReader.checked;
  });
}

// The blocking reads wait in Atomics.wait on a SharedArrayBuffer.
function canBlock() {
  return typeof SharedArrayBuffer === 'function' && typeof Atomics?.wait === 'function';
}

listPrograms();
watchScreenReaderSwitch();
menu.open = !narrow.matches;
document.getElementById('restart').addEventListener('click', () => state.program && start(state.program));
window.console80Page = { get term() { return run?.term ?? null; }, state, start, programs };
const ownListed = listOwnPrograms();
if (await isolate(showProblem)) {
  if (!canBlock()) {
    showProblem('This browser gives the page no SharedArrayBuffer or no Atomics.wait, which the programs\u2019 '
      + 'reads need: open it in a current Chromium, Firefox or Safari.');
  } else {
    await ownListed;
    watchForUpdates();
    window.addEventListener('hashchange', () => start(programInAddress()));
    start(programInAddress());
  }
}
