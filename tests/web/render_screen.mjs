// The readable rendering of a screen that the end-to-end harness gives
// (tests/e2e/screen.cpp's RenderScreen), for a screen read off the terminal
// emulator in the browser, so that the two compare as text. A screen is
// { cells: [row][col] of { text, width, fg, bg, reverse, underline, bold },
//   cursor: { row, col } }, colours as console colour numbers, -1 for the
// terminal's default, -2 for any other.
const DEFAULT = -1;
const OTHER = -2;

const plainLook = { fg: DEFAULT, bg: DEFAULT, reverse: false, underline: false, bold: false };
const sameLook = (a, b) => a.fg === b.fg && a.bg === b.bg && a.reverse === b.reverse
  && a.underline === b.underline && a.bold === b.bold;
const isBlank = (cell) => cell.text === '' || cell.text === ' ';
// An empty cell shows only its background.
const lookOf = (cell) => (cell.text === ''
  ? { ...plainLook, bg: cell.bg }
  : { fg: cell.fg, bg: cell.bg, reverse: cell.reverse, underline: cell.underline, bold: cell.bold });
const colourName = (colour) => (colour === DEFAULT ? 'default' : colour === OTHER ? 'other' : String(colour));
const describe = (look) => `fg=${colourName(look.fg)} bg=${colourName(look.bg)}`
  + `${look.reverse ? ' reverse' : ''}${look.underline ? ' underline' : ''}${look.bold ? ' bold' : ''}`;
const shownText = (cell) => (cell.width === 0 ? '' : cell.text === '' ? ' ' : cell.text);

export function renderScreen(screen) {
  const looks = [];
  const idOf = (look) => {
    let index = looks.findIndex((known) => sameLook(known, look));
    if (index < 0) index = looks.push(look) - 1;
    return index + 1;
  };
  const lines = screen.cells.map((row) => {
    let end = row.length;
    while (end > 0 && isBlank(row[end - 1]) && sameLook(lookOf(row[end - 1]), plainLook)) --end;
    let line = '';
    let current = plainLook;
    for (let col = 0; col < end; ++col) {
      if (row[col].width === 0) continue;
      const look = lookOf(row[col]);
      if (!sameLook(look, current)) {
        if (!sameLook(current, plainLook)) line += '}';
        if (!sameLook(look, plainLook)) line += `{${idOf(look)}:`;
        current = look;
      }
      line += shownText(row[col]);
    }
    if (!sameLook(current, plainLook)) line += '}';
    return `${line}|`;
  });
  while (lines.length > 0 && lines[lines.length - 1] === '|') lines.pop();
  let out = lines.map((line) => `${line}\n`).join('');
  out += `cursor ${screen.cursor.row},${screen.cursor.col}\n`;
  looks.forEach((look, i) => { out += `{${i + 1}} ${describe(look)}\n`; });
  return out;
}
