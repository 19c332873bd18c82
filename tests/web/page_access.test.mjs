// The page for everyone, in a headless Chromium: leaving the terminal by the
// keyboard (Esc then Tab) and reaching the list, the screen-reader switch and
// what is announced (printed), copying a selection by keys and by the menu,
// a narrow screen, the restart button, a user's own programs from their
// list, the favicon, and axe-core's accessibility rules.
//   node --test tests/web/page_access.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  launchBrowser, line, nodeDir, posixScreensOf, screenOf, serveSite, siteCopy, typeItem, waitForEnd, waitForRead,
  waitForState, wasmTestBin,
} from './page_driver.mjs';

let browser;
let server;
let copy;

before(async () => {
  // A user's own programs, listed by their build beside the fourteen.
  copy = siteCopy({
    'programs/own.txt': '# programs of my own\nflood_3 flood.c\nkeys_2\nbad/name\n',
    'programs/flood_3.wasm': readFileSync(join(wasmTestBin, 'bulk.wasm')),
    'programs/keys_2.wasm': readFileSync(join(wasmTestBin, 'bulk.wasm')),
    'sources/flood.c': 'int main(void) { return 0; }\n',
  });
  server = await serveSite({ folder: copy.folder });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
  copy?.remove();
});

async function open(program, { context, viewport, init } = {}) {
  const page = await (context ?? browser).newPage(viewport ? { viewport } : {});
  if (init) await page.addInitScript(init);
  const errors = [];
  const failed = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('response', (response) => response.status() >= 400 && failed.push(`${response.status()} ${response.url()}`));
  await page.goto(`${server.address}#${program}`);
  await waitForState(page, () => window.console80Page?.state.runs === 1);
  return { page, errors, failed };
}

const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  if (element?.closest('#terminal')) return 'the terminal';
  return element?.dataset.program ? `the link to ${element.dataset.program}` : `#${element?.id}`;
});

describe('the keyboard', () => {
  test('Esc then Tab leaves the terminal; Esc then Shift+Tab reaches the list, whose links run programs', async () => {
    const [expected, { page, errors }] = await Promise.all([
      posixScreensOf('addtwo', [line('3'), line('4')]), open('readten')]);
    try {
      await waitForRead(page, 0);
      assert.equal(await focused(page), 'the terminal');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'the terminal', 'a Tab alone stays in the terminal');
      await page.keyboard.press('Escape');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), '#restart');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'the terminal');
      await page.keyboard.press('Escape');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'the link to keys_2');
      for (let i = 0; i < 7; ++i) await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'the link to addtwo');
      await page.keyboard.press('Enter');
      await waitForState(page, () => window.console80Page.state.program === 'addtwo');
      await waitForRead(page, await page.evaluate(() => window.console80Page.state.waits));
      assert.equal(await screenOf(page), expected.get('read 0'));
      assert.equal(await focused(page), 'the terminal');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('a screen reader', () => {
  test('the switch turns on the terminal\u2019s screen-reader mode, kept for the next visit; addtwo is announced', async () => {
    const context = await browser.newContext();
    try {
      const { page } = await open('addtwo', {
        context,
        // Every text the terminal's live region says, each as it stood before
        // it was cleared.
        init: () => {
          window.heard = [];
          let last = '';
          new MutationObserver(() => {
            const text = document.querySelector('.live-region')?.textContent ?? '';
            if (text === last) return;
            if (text === '' || !text.startsWith(last) || window.heard.length === 0) window.heard.push(text);
            else window.heard[window.heard.length - 1] = text;
            last = text;
          }).observe(document, { subtree: true, childList: true, characterData: true });
        },
      });
      await waitForRead(page, 0);
      assert.equal(await page.evaluate(() => window.console80Page.term.options.screenReaderMode), false);
      await page.check('#screen-reader');
      assert.equal(await page.evaluate(() => window.console80Page.term.options.screenReaderMode), true);
      await page.reload();
      await waitForRead(page, 0);
      assert.ok(await page.isChecked('#screen-reader'));
      let waits = 0;
      for (const item of [line('12'), line('-5')]) {
        await waitForRead(page, waits);
        waits = await typeItem(page, item);
      }
      await waitForEnd(page, 1);
      await waitForState(page, () => window.heard.some((text) => text.includes('The sum of the two integers is: +7')));
      const heard = (await page.evaluate(() => window.heard)).filter((text) => text.trim() !== '');
      const rows = await page.evaluate(() => [...document.querySelectorAll('.xterm-accessibility-tree > div')]
        .map((row) => row.textContent.trim()).filter(Boolean));
      console.log(`a screen reader hears for addtwo: ${heard.map((text) => JSON.stringify(text.replace(/\n+/g, ' / ').trim())).join(', then ')}`);
      console.log(`  and reads its rows: ${rows.map((row) => JSON.stringify(row)).join(', ')}`);
      console.log(`  and the status line: ${JSON.stringify(await page.textContent('#status'))}`);
      assert.match(heard.join('\n'), /^Enter an integer 1: \n+Enter an integer 2: \n+The sum of the two integers is: \+7\n$/);
      assert.deepEqual(rows, ['Enter an integer 1: 12', 'Enter an integer 2: -5', 'The sum of the two integers is: +7']);
      assert.equal(await page.getAttribute('#status', 'role'), 'status');
    } finally {
      await context.close();
    }
  });
});

describe('copying', () => {
  // The terminal's first row, selected as a mouse would select it.
  async function selectFirstRow(page) {
    await page.evaluate(() => window.console80Page.term.selectLines(0, 0));
    return page.evaluate(() => window.console80Page.term.getSelection());
  }

  test('Ctrl+Shift+C, Ctrl+C while text is selected, and the menu copy the selection; the page says so', async () => {
    const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
    try {
      const { page } = await open('addtwo', { context });
      await waitForRead(page, 0);
      const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
      const clear = () => page.evaluate(() => navigator.clipboard.writeText(''));
      const selected = await selectFirstRow(page);
      assert.match(selected, /Enter an integer 1:/);

      await clear();
      await page.keyboard.press('Control+Shift+C');
      await waitForState(page, (text) => navigator.clipboard.readText().then((got) => got === text), selected);

      await clear();
      await page.keyboard.press('Control+C');
      await waitForState(page, (text) => navigator.clipboard.readText().then((got) => got === text), selected);
      assert.equal(await page.evaluate(() => window.console80Page.state.waiting), true, 'the keys never reached addtwo');

      // The menu of the right button: it gets the selection to copy.
      await clear();
      const box = await page.locator('#terminal .xterm-screen').boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + 5, { button: 'right' });
      await page.evaluate(() => document.execCommand('copy'));
      assert.equal(await clipboard(), selected);

      assert.match((await page.textContent('#keys')).replace(/\s+/g, ' '),
        /copy it with Ctrl\+Shift\+C \(or Ctrl\+C while text is selected\), or with the menu of the right mouse button/);
    } finally {
      await context.close();
    }
  });
});

describe('a narrow screen', () => {
  test('at 390 x 844 the terminal comes first, fits the width at 80 x 25, and the list is a menu', async () => {
    const { page, errors } = await open('addtwo', { viewport: { width: 390, height: 844 } });
    try {
      await waitForRead(page, 0);
      const terminal = await page.locator('#terminal').boundingBox();
      const menu = await page.locator('#program-menu').boundingBox();
      assert.ok(terminal.x >= 0 && terminal.x + terminal.width <= 390, `the terminal spans ${terminal.x} to ${terminal.x + terminal.width}`);
      assert.ok(terminal.y < menu.y, 'the terminal is above the list');
      assert.ok(terminal.y < 200, `the terminal starts ${terminal.y} pixels down`);
      assert.deepEqual(await page.evaluate(() => [window.console80Page.term.cols, window.console80Page.term.rows]), [80, 25]);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390, 'nothing runs off the right edge');
      assert.equal(await page.isVisible('a[data-program="readten"]'), false, 'the menu is closed');
      await page.click('#program-menu summary');
      await page.click('a[data-program="readten"]');
      await waitForState(page, () => window.console80Page.state.program === 'readten');
      assert.equal(await page.isVisible('a[data-program="readten"]'), false, 'a pick closes the menu');
      await page.setViewportSize({ width: 1400, height: 900 });
      await waitForState(page, () => document.querySelector('#terminal').getBoundingClientRect().width > 700);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('running again', () => {
  test('the restart button, and the running program picked again, start it afresh', async () => {
    const entries = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10'].map(line);
    const [expected, { page }] = await Promise.all([posixScreensOf('readten', entries), open('readten')]);
    try {
      await waitForRead(page, 0);
      const waits = await typeItem(page, line('1'));
      await waitForRead(page, waits);
      await page.click('#restart');
      await waitForState(page, () => window.console80Page.state.runs === 2);
      await waitForRead(page, await page.evaluate(() => window.console80Page.state.waits));
      assert.equal(await screenOf(page), expected.get('read 0'));
      await typeItem(page, ['5']);
      await page.click('a[data-program="readten"]');
      await waitForState(page, () => window.console80Page.state.runs === 3);
      await waitForRead(page, await page.evaluate(() => window.console80Page.state.waits));
      assert.equal(await screenOf(page), expected.get('read 0'));
    } finally {
      await page.close();
    }
  });
});

describe('a user\u2019s own programs', () => {
  test('are listed from programs/own.txt, run, and show their source', async () => {
    const { page, errors } = await open('colorname');
    try {
      await waitForState(page, () => !document.getElementById('own-programs').hidden);
      assert.deepEqual(await page.$$eval('#own a', (links) => links.map((link) => link.textContent)), ['flood_3', 'keys_2']);
      await page.click('a[data-program="flood_3"]');
      await waitForRead(page, 0);
      assert.match(await screenOf(page), /^0000000003 0+3\|$/m);
      assert.equal(await page.textContent('#source-name'), 'flood.c');
      await waitForState(page, () => document.getElementById('source-text').textContent.includes('int main'));
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('the page as a whole', () => {
  test('loads without a failed request: its favicon is there', async () => {
    const plain = await serveSite();
    const page = await browser.newPage();
    try {
      const failed = [];
      page.on('response', (response) => response.status() >= 400 && failed.push(`${response.status()} ${response.url()}`));
      await page.goto(`${plain.address}#addtwo`);
      await waitForRead(page, 0);
      assert.equal(await page.getAttribute('link[rel="icon"]', 'href'), 'favicon.svg');
      const icon = await page.evaluate(() => fetch('favicon.svg').then((response) => [response.status, response.headers.get('content-type')]));
      assert.deepEqual(icon, [200, 'image/svg+xml']);
      assert.deepEqual(failed.filter((entry) => !entry.endsWith('/programs/own.txt')), []);
    } finally {
      await page.close();
      plain.close();
    }
  });

  for (const screenReader of [false, true]) {
    test(`passes axe-core\u2019s rules${screenReader ? ' in screen-reader mode' : ''}, wide and narrow`, async () => {
      const axe = readFileSync(join(nodeDir, 'node_modules/axe-core/axe.min.js'), 'utf8');
      for (const viewport of [{ width: 1400, height: 900 }, { width: 390, height: 844 }]) {
        const { page } = await open('addtwo', {
          viewport, init: screenReader ? () => localStorage.setItem('console80-screen-reader', 'on') : undefined,
        });
        try {
          await waitForRead(page, 0);
          await page.addScriptTag({ content: axe });
          const { violations, passes } = await page.evaluate(() => window.axe.run(document, {
            runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
          }));
          const described = violations.map((violation) => `${violation.id}: ${violation.help} `
            + `(${violation.nodes.map((node) => node.target.join(' ')).join(', ')})`);
          assert.deepEqual(described, []);
          assert.ok(passes.length > 20);
        } finally {
          await page.close();
        }
      }
    });
  }
});
