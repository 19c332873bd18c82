// The playground: a NASM program edited in the page, assembled there by NASM
// built for WebAssembly (assembler.mjs), and run on v86 in the playground's
// kernel (machine.mjs). Everything comes from this site once, and a service
// worker keeps it for offline use: nothing the learner writes leaves the page.
import { assemble } from './assembler.mjs';
import { readDirectory } from './kernel_directory.mjs';
import { Machine } from './machine.mjs';

const $ = (id) => document.getElementById(id);
const source = $('source');
const gutter = $('gutter');
const notes = $('notes');
const status = $('status');
const runButton = $('run');

const fetchBytes = async (url) => {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return response.arrayBuffer();
};
const fetchText = async (url) => new TextDecoder().decode(await fetchBytes(url));

// What the tests read and wait on.
const page = { assembled: 0, errors: [], machine: null, ready: false, readyAt: null };
window.console80Playground = page;

function showLines(errors = []) {
  const count = source.value.split('\n').length;
  gutter.textContent = Array.from({ length: count }, (_, i) => String(i + 1)).join('\n');
  const byLine = new Map();
  for (const error of errors) {
    if (error.inProgram) byLine.set(error.line, [...(byLine.get(error.line) ?? []), `${error.kind}: ${error.text}`]);
  }
  notes.replaceChildren(...Array.from({ length: count }, (_, i) => {
    const note = document.createElement('span');
    note.className = 'note';
    note.dataset.line = String(i + 1);
    note.textContent = `${(byLine.get(i + 1) ?? []).join('; ')}\n`;
    if (byLine.has(i + 1)) {
      note.classList.add('error');
      note.title = byLine.get(i + 1).join('\n');
    }
    return note;
  }));
}

function followScroll() {
  gutter.scrollTop = source.scrollTop;
  notes.scrollTop = source.scrollTop;
}

function describe(state) {
  if (state.fault) return `Stopped: ${state.fault}.`;
  if (state.ended) return `Ended with exit code ${state.exitCode}; the screen stays as it left it.`;
  if (state.waiting) return 'Waiting for a key: click the screen and type.';
  return 'Running.';
}

async function start() {
  const json = async (url) => JSON.parse(await fetchText(url));
  const includeNames = await json('include/console80/index.json');
  const [nasmBytes, kernel, bios, vgaBios, examples, ...includes] = await Promise.all([
    fetchBytes('nasm.wasm'), fetchBytes('playground.elf'), fetchBytes('bios/bios.bin'),
    fetchBytes('bios/vgabios-stdvga.bin'), json('examples/index.json'),
    ...includeNames.map((name) => fetchText(`include/console80/${name}`))]);
  const nasm = await WebAssembly.compile(nasmBytes);
  const directory = readDirectory(kernel);
  const includeFiles = new Map(includeNames.map((name, i) => [name, includes[i]]));
  const machine = new Machine($('screen'), (state) => { status.textContent = describe(state); });
  page.machine = machine;

  const picker = $('examples');
  for (const { name, title } of examples) picker.append(new Option(title, name));
  const load = async (name) => {
    source.value = await fetchText(`examples/${name}.asm`);
    showLines();
  };
  picker.addEventListener('change', () => load(picker.value));
  await load(new URLSearchParams(location.search).get('example') ?? examples[0].name);
  picker.value = new URLSearchParams(location.search).get('example') ?? examples[0].name;

  const run = () => {
    const result = assemble(nasm, { source: source.value, includes: includeFiles, directory });
    page.errors = result.errors;
    page.assembled += 1;
    showLines(result.errors);
    if (!result.binary) {
      const first = result.errors.find((error) => error.kind !== 'warning');
      status.textContent = first?.inProgram && first.line !== null ? `NASM: line ${first.line}: ${first.text}`
        : `NASM: ${first ? first.text : result.messages.join(' ')}`;
      return;
    }
    machine.run({ kernel, bios, vgaBios, program: result.binary });
    status.textContent = 'Running.';
    $('screen').focus();
  };
  runButton.addEventListener('click', run);
  source.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.ctrlKey) {
      event.preventDefault();
      run();
    }
  });
  // An edit takes the old errors away: they were of the text before it.
  source.addEventListener('input', () => showLines());
  source.addEventListener('scroll', followScroll);
  runButton.disabled = false;
  status.textContent = 'Ready: press Run.';
  page.readyAt = performance.now();
  page.ready = true;
}

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => { /* the page works without it, online */ });
}
start().catch((error) => {
  status.textContent = `The playground did not start: ${error.message}`;
  throw error;
});
