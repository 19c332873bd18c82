// The screens of the bare machine and of the POSIX build, cell for cell, in
// one form that compares what a person sees: each cell's character (the
// glyph of code page 437 that the adapter draws for its byte, as the POSIX
// layer writes it in UTF-8) and its look; a blank cell only by its
// background, since that is all it shows.

// The code page 437 glyphs: the bytes below 0x20 (NUL as a blank), then 0x7F,
// then the bytes from 0x80 (0xFF a no-break space).
const controls = ' \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C'
  + '\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC';
const upper = '\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5'
  + '\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192'
  + '\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB'
  + '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510'
  + '\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567'
  + '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580'
  + '\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229'
  + '\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0';

export function glyphOf(byte) {
  if (byte < 0x20) return controls[byte];
  if (byte === 0x7F) return '\u2302';
  if (byte >= 0x80) return upper[byte - 0x80];
  return String.fromCharCode(byte);
}

export const ROWS = 25;
export const COLUMNS = 80;

// A console colour, -1 where the POSIX layer leaves the terminal's own:
// foreground 7 and background 0.
const foregroundOf = (attribute) => ((attribute & 0x0F) === 7 ? -1 : attribute & 0x0F);
const backgroundOf = (attribute) => ((attribute >> 4) === 0 ? -1 : attribute >> 4);

// One cell's form: its character and look, or a blank by its background.
const cellForm = (text, fg, bg, look) => (text === '' || text === ' '
  ? { text: ' ', look: `bg=${bg}` }
  : { text, look: `fg=${fg} bg=${bg}${look ? ` look=${look}` : ''}` });

// Rows of characters, the looks of each row as runs ("COUNT*LOOK"), and the
// cursor.
function screenForm(cells, cursor) {
  const rows = [];
  const looks = [];
  for (let row = 0; row < ROWS; ++row) {
    const rowCells = cells.slice(row * COLUMNS, (row + 1) * COLUMNS);
    rows.push(`${rowCells.map((cell) => cell.text).join('').trimEnd()}|`);
    const runs = [];
    for (const cell of rowCells) {
      const last = runs[runs.length - 1];
      if (last && last.look === cell.look) ++last.count;
      else runs.push({ look: cell.look, count: 1 });
    }
    looks.push(runs.map((run) => `${run.count}*${run.look}`).join(' '));
  }
  return { rows, looks, cursor: `${cursor.row},${cursor.column}` };
}

// The 4,000 bytes of VGA text memory and the hardware cursor's offset.
export function vgaScreen(memory, cursorOffset) {
  const cells = [];
  for (let i = 0; i < ROWS * COLUMNS; ++i) {
    const attribute = memory[2 * i + 1];
    cells.push(cellForm(glyphOf(memory[2 * i]), foregroundOf(attribute), backgroundOf(attribute), 0));
  }
  return screenForm(cells, { row: Math.floor(cursorOffset / COLUMNS), column: cursorOffset % COLUMNS });
}

// A screen of tests/baremetal/posix_cells: {cursor: [row, column], cells}.
export function posixScreen(screen) {
  const cells = screen.cells.map(([text, fg, bg, look]) => cellForm(text, fg, bg, look));
  return screenForm(cells, { row: screen.cursor[0], column: screen.cursor[1] });
}
