// Figures of the page, printed, not checked: each module's size (raw and
// gzip), the time from the page's start to a program's first prompt, the time
// from a key to its echo on the screen, and the bytes each program writes to
// the terminal in the page against the POSIX build on a pseudo-terminal.
//   node tests/web/figures.mjs [RUNS]      (tools/web --figures)
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import {
  launchPage, openProgram, posixScreensOf, scripts, site, typeItem, waitForEnd, waitForRead, waitForState,
} from './page_driver.mjs';

const runs = Number(process.argv[2] ?? 5);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

function sizes() {
  console.log('file                              raw       gzip');
  const files = [...readdirSync(join(site, 'programs')).map((name) => join('programs', name)),
    'vendor/xterm.mjs', 'page.js', 'worker.js'];
  for (const file of files) {
    const bytes = readFileSync(join(site, file));
    console.log(`${file.padEnd(26)} ${kib(bytes.length).padStart(10)} ${kib(gzipSync(bytes, { level: 9 }).length).padStart(10)}`);
  }
}

async function times(launched) {
  const toPrompt = [];
  const toEcho = [];
  for (let run = 0; run < runs; ++run) {
    const { page } = await openProgram(launched.browser, launched.address, 'addtwo');
    await waitForRead(page, 0);
    toPrompt.push(await page.evaluate(() => window.console80Page.state.firstWaitAt));
    for (const digit of '1234567') {
      const waits = await page.evaluate(() => window.console80Page.state.waits);
      await page.keyboard.type(digit);
      await waitForRead(page, waits);
      await waitForState(page, () => window.console80Page.state.echoMs !== null);
      toEcho.push(await page.evaluate(() => window.console80Page.state.echoMs));
    }
    await page.close();
  }
  console.log(`page start to addtwo's first prompt: median ${median(toPrompt).toFixed(1)} ms of ${runs} loads`);
  console.log(`a key to its echo on the screen: median ${median(toEcho).toFixed(1)} ms, `
    + `most ${Math.max(...toEcho).toFixed(1)} ms of ${toEcho.length} keys`);
}

async function bytes(launched) {
  console.log('program (keys)             page bytes  POSIX bytes');
  for (const { program, what, items } of scripts) {
    const expected = await posixScreensOf(program, items);
    const { page } = await openProgram(launched.browser, launched.address, program);
    let waits = 0;
    for (const item of items) {
      await waitForRead(page, waits);
      waits = await typeItem(page, item);
    }
    await waitForEnd(page, 1);
    const written = await page.evaluate(() => window.console80Page.state.outputBytes);
    await page.close();
    const name = `${program}${what ? ` (${what})` : ''}`;
    console.log(`${name.padEnd(26)} ${String(written).padStart(10)} ${expected.get('bytes').padStart(12)}`);
  }
}

sizes();
const launched = await launchPage();
try {
  await times(launched);
  await bytes(launched);
} finally {
  await launched.close();
}
