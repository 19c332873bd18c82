// The page's terminal: an 80 x 25 xterm.js with the console's colours, a new
// one for every run (so that nothing an earlier run wrote and the screen had
// not yet drawn can reach the next), scaled to the width it is given, with
// the page's own keys: Esc then Tab leaves the terminal (Esc then Shift+Tab
// backwards), Ctrl+Shift+C copies the selection, as Ctrl+C does while there
// is one. Every other key goes to the program.
import { Terminal } from './vendor/xterm.mjs';

// The console's sixteen colours in the terminal's order (red and blue the
// other way round from the console's bits): the palette of docs/screens.
const theme = {
  foreground: '#c0c0c0', background: '#000000', cursor: '#c0c0c0', cursorAccent: '#000000',
  black: '#000000', red: '#800000', green: '#008000', yellow: '#808000',
  blue: '#000080', magenta: '#800080', cyan: '#008080', white: '#c0c0c0',
  brightBlack: '#808080', brightRed: '#ff0000', brightGreen: '#00ff00', brightYellow: '#ffff00',
  brightBlue: '#0000ff', brightMagenta: '#ff00ff', brightCyan: '#00ffff', brightWhite: '#ffffff',
};

const FONT_SIZE = 16;
const SMALLEST_FONT_SIZE = 4;

// The selection to the clipboard; false with nothing selected.
function copySelection(term) {
  const text = term.getSelection();
  if (text === '') return false;
  navigator.clipboard?.writeText(text).catch(() => {});
  return true;
}

// The page's keys before xterm.js sees them: false keeps a key from the
// program (and a Tab after Esc then moves the focus as anywhere else).
function pageKeys(term) {
  let afterEscape = false;
  return (event) => {
    if (event.type !== 'keydown') return true;
    if (event.key === 'Tab' && afterEscape) {
      afterEscape = false;
      return false;
    }
    // Shift on its way to Shift+Tab keeps the Esc before it.
    if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) afterEscape = event.key === 'Escape';
    const isC = event.code === 'KeyC' && event.ctrlKey && !event.altKey && !event.metaKey;
    if (isC && (event.shiftKey || term.hasSelection())) {
      event.preventDefault();
      copySelection(term);
      return false;
    }
    return true;
  };
}

// The largest font size, up to FONT_SIZE, at which 80 columns fit `width`.
function fitToWidth(term, width) {
  const screen = term.element?.querySelector('.xterm-screen');
  if (!screen || width <= 0) return;
  const measured = screen.getBoundingClientRect().width;
  if (measured <= 0) return;
  const size = term.options.fontSize;
  const fitting = Math.max(SMALLEST_FONT_SIZE, Math.min(FONT_SIZE, Math.floor((size * width) / measured * 4) / 4));
  if (fitting !== size) term.options.fontSize = fitting;
}

// A terminal in `container`, as wide as it can be up to its natural size;
// `onData` takes the keys for the program.
export function openTerminal(container, { screenReaderMode, onData }) {
  // An LF goes to column 0 as well, as a tty's output (ONLCR) has it by
  // default: the module writes what a POSIX program writes to its terminal.
  const term = new Terminal({
    cols: 80, rows: 25, scrollback: 0, theme, fontSize: FONT_SIZE, convertEol: true,
    fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, monospace', cursorBlink: false,
  });
  container.replaceChildren();
  term.open(container);
  // Set once the terminal is open: given to the constructor, the accessible
  // rows and the announcements are never drawn.
  term.options.screenReaderMode = screenReaderMode;
  term.attachCustomKeyEventHandler(pageKeys(term));
  term.onData(onData);
  const fit = () => {
    // Measured afresh each time: the font as drawn, against the room left.
    for (let pass = 0; pass < 3; ++pass) fitToWidth(term, container.parentElement.clientWidth - 2);
  };
  fit();
  const observer = new ResizeObserver(fit);
  observer.observe(container.parentElement);
  return {
    term,
    close() {
      observer.disconnect();
      term.dispose();
    },
  };
}
