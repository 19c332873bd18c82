// The page in a headless Chromium (Debian's, or CHROMIUM), driven by
// playwright-core: each program runs in the page's terminal emulator with the
// keys the pseudo-terminal tests type, and the emulator's own buffer
// (characters, colours, cursor) is compared, cell by cell as the harness's
// readable screen, with the screen libvterm shows for the POSIX build's
// program on the same keys: at every read, once the module waits in it, and
// at the end. A program's exit and its restart by a key are tested too.
//   node --test tests/web/browser.test.mjs
// with CONSOLE80_WEB_SITE (tools/web's build/web/site), CONSOLE80_WEB_NODE
// (its build/web/node, where playwright-core is) and CONSOLE80_POSIX_SCREENS
// (the default build's test-bin/posix_screens).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  launchPage, line, openProgram as openInBrowser, posixScreensOf, screenOf, scripts, typeItem,
  waitForEnd, waitForRead, waitForState,
} from './page_driver.mjs';

let launched;

before(async () => {
  launched = await launchPage();
});

after(async () => {
  await launched?.close();
});

const openProgram = (program) => openInBrowser(launched.browser, launched.address, program);

describe('each program in the page shows the POSIX build\'s screen for the same keys', { concurrency: 3 }, () => {
  for (const { program, what, items } of scripts) {
    test(`${program}${what ? `, ${what}` : ''}`, async () => {
      const [expected, { page, errors }] = await Promise.all([posixScreensOf(program, items), openProgram(program)]);
      try {
        assert.ok(await page.evaluate(() => crossOriginIsolated), 'the page is not cross-origin isolated');
        let waits = 0;
        for (let read = 0; read < items.length; ++read) {
          await waitForRead(page, waits);
          assert.equal(await screenOf(page), expected.get(`read ${read}`), `the screen at read ${read}`);
          waits = await typeItem(page, items[read]);
        }
        await waitForEnd(page, 1);
        assert.equal(await screenOf(page), expected.get('end'), 'the screen at the end');
        assert.equal(await page.evaluate(() => window.console80Page.state.exitCode), 0);
        assert.equal(await page.evaluate(() => window.console80Page.state.outputBytes),
          Number(expected.get('bytes')), 'the bytes written to the terminal');
        assert.deepEqual(errors, []);
        if (program === 'randomplaces') {
          // Its 100 pauses of 300 ms take their real time.
          const ran = await page.evaluate(() => window.console80Page.state.endedAt - window.console80Page.state.startedAt);
          assert.ok(ran >= 30000, `randomplaces ran for ${ran} ms`);
        }
      } finally {
        await page.close();
      }
    });
  }
});

describe('a program that ends', () => {
  test('colorname ends with 0, and Enter runs it again on a fresh screen', async () => {
    const [expected, { page, errors }] = await Promise.all([posixScreensOf('colorname', []), openProgram('colorname')]);
    try {
      await waitForEnd(page, 1);
      assert.equal(await screenOf(page), expected.get('end'));
      assert.match(await page.textContent('#status'), /colorname ended with exit code 0/);
      await page.keyboard.press('Enter');
      await waitForEnd(page, 2);
      assert.equal(await page.evaluate(() => window.console80Page.state.exitCode), 0);
      assert.equal(await screenOf(page), expected.get('end'));
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  test('a program picked from the list replaces the one running', async () => {
    const [expected, { page }] = await Promise.all([posixScreensOf('addtwo', [line('3'), line('4')]), openProgram('readten')]);
    try {
      await waitForRead(page, 0);
      await page.click('a[data-program="addtwo"]');
      await waitForState(page, () => window.console80Page.state.runs === 2 && window.console80Page.state.program === 'addtwo');
      await waitForRead(page, 1);
      assert.equal(await screenOf(page), expected.get('read 0'));
      assert.match(await page.textContent('#source-name'), /programs\/interactive\/addtwo\.cpp/);
      assert.match(await page.textContent('#source-text'), /int main/);
    } finally {
      await page.close();
    }
  });
});

describe('a server that sends no headers of its own', () => {
  test('the service worker makes the page cross-origin isolated, and addtwo runs', async () => {
    const plain = await launchPage({ isolation: false });
    try {
      const [expected, { page }] = await Promise.all([
        posixScreensOf('addtwo', [line('12'), line('-5')]), openInBrowser(plain.browser, plain.address, 'addtwo')]);
      assert.ok(await page.evaluate(() => crossOriginIsolated));
      let waits = 0;
      for (const [read, item] of [line('12'), line('-5')].entries()) {
        await waitForRead(page, waits);
        assert.equal(await screenOf(page), expected.get(`read ${read}`));
        waits = await typeItem(page, item);
      }
      await waitForEnd(page, 1);
      assert.equal(await screenOf(page), expected.get('end'));
    } finally {
      await plain.close();
    }
  });
});

describe('keys that arrive together', () => {
  test('a paste of two lines into addtwo gives the screen of the two typed one at a time', async () => {
    const [expected, { page, errors }] = await Promise.all([
      posixScreensOf('addtwo', [line('12'), line('-5')]), openProgram('addtwo')]);
    try {
      await waitForRead(page, 0);
      await page.evaluate(() => window.console80Page.term.paste('12\r-5\r'));
      await waitForEnd(page, 1);
      assert.equal(await screenOf(page), expected.get('end'));
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});
