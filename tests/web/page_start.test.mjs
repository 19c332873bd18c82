// How the page starts, in a headless Chromium: on static hosting (Python's
// http.server) with its service worker and without, and on web/serve.mjs with
// the headers; the first visit, a reload, a hard reload, a second tab, a visit
// after the service worker was updated, and offline; every failure to start
// said in the page with what to do; and what the page costs on the wire, its
// figures printed.
//   node --test tests/web/page_start.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import {
  changeSite, launchBrowser, line, posixScreensOf, screenOf, serveSite, site, siteCopy, typeItem, waitForEnd, waitForRead,
  waitForState,
} from './page_driver.mjs';
import { countingProxy } from './wire.mjs';

let browser;
let addtwo;

before(async () => {
  browser = await launchBrowser();
  addtwo = await posixScreensOf('addtwo', [line('12'), line('-5')]);
});

after(async () => {
  await browser?.close();
});

// Waits for the page to run addtwo to its first read, checks the screen, and
// types its two numbers through to the end.
async function runsAddtwo(page) {
  await waitForState(page, () => window.console80Page?.state.waits >= 1 || window.console80Page?.state.problem);
  assert.equal(await page.evaluate(() => window.console80Page.state.problem), null);
  assert.ok(await page.evaluate(() => crossOriginIsolated), 'the page is not cross-origin isolated');
  assert.equal(await screenOf(page), addtwo.get('read 0'));
  const runs = await page.evaluate(() => window.console80Page.state.runs);
  let waits = await page.evaluate(() => window.console80Page.state.waits) - 1;
  for (const item of [line('12'), line('-5')]) {
    await waitForRead(page, waits);
    waits = await typeItem(page, item);
  }
  await waitForEnd(page, runs);
  assert.equal(await screenOf(page), addtwo.get('end'));
}

const problemOf = async (page) => {
  await waitForState(page, () => document.getElementById('status').classList.contains('problem'));
  return page.textContent('#status');
};

// A reload that bypasses the browser's cache and the service worker, as
// Ctrl+Shift+R does.
async function hardReload(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Page.reload', { ignoreCache: true });
  await page.waitForLoadState('load');
  await cdp.detach();
}

for (const hosting of [{ server: 'python' }, { server: 'node', isolation: true }]) {
  const name = hosting.server === 'python' ? 'static hosting (python3 -m http.server), through the service worker'
    : 'web/serve.mjs, with the headers';
  describe(`the page on ${name}`, () => {
    let server;
    let context;
    before(async () => {
      server = await serveSite(hosting);
      context = await browser.newContext();
    });
    after(async () => {
      await context?.close();
      server?.close();
    });

    test('runs addtwo on the first visit, after a reload, after a hard reload, and in a second tab', async () => {
      const page = await context.newPage();
      await page.goto(`${server.address}#addtwo`);
      await runsAddtwo(page);
      await page.reload();
      await runsAddtwo(page);
      await hardReload(page);
      await runsAddtwo(page);
      assert.equal(new URL(page.url()).search, '', 'the address keeps no mark of the reload');
      const second = await context.newPage();
      await second.goto(`${server.address}#addtwo`);
      await runsAddtwo(second);
      await page.reload();
      await runsAddtwo(page);
    });

    test('runs addtwo offline once visited', async () => {
      const page = await context.newPage();
      await page.goto(`${server.address}#addtwo`);
      await runsAddtwo(page);
      await waitForState(page, () => navigator.serviceWorker.controller !== null);
      await context.setOffline(true);
      try {
        await page.reload();
        await runsAddtwo(page);
      } finally {
        await context.setOffline(false);
      }
    });
  });
}

describe('a new version of the page on static hosting', () => {
  test('a visit after the service worker was updated runs the version it loaded, then the new one when asked', async () => {
    const copy = siteCopy();
    const server = await serveSite({ folder: copy.folder, server: 'python' });
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(`${server.address}#addtwo`);
      await runsAddtwo(page);
      // The new version: another page text, and so another build in sw.js.
      const index = readFileSync(join(copy.folder, 'index.html'), 'utf8').replace('<h1>console80</h1>', '<h1>console80, new</h1>');
      const worker = readFileSync(join(copy.folder, 'sw.js'), 'utf8').replace(/"id":"[0-9a-f]+"/, '"id":"0000000000000001"');
      changeSite(copy.folder, { 'index.html': index, 'sw.js': worker });
      await page.reload();
      await runsAddtwo(page);
      await waitForState(page, () => !document.getElementById('update').hidden);
      assert.equal(await page.textContent('h1'), 'console80', 'the page as it was loaded goes on');
      await Promise.all([page.waitForEvent('load'), page.click('#update button')]);
      await runsAddtwo(page);
      assert.equal(await page.textContent('h1'), 'console80, new');
    } finally {
      await context.close();
      server.close();
      copy.remove();
    }
  });
});

describe('a failure to start says what to do', () => {
  // Each: the site as changed, how it is served, what the browser lacks, the
  // address, and what the page must say.
  const cases = [
    { what: 'no headers and no service worker', hosting: { server: 'python' },
      init: () => { delete Navigator.prototype.serviceWorker; },
      says: /must be cross-origin isolated: serve it with the headers Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp, or over https/ },
    { what: 'the service worker missing', files: { 'sw.js': null }, hosting: { server: 'python' },
      says: /service worker \(sw\.js\) could not be registered .*: put sw\.js beside index\.html, or serve the page with the headers/ },
    { what: 'service workers refused by the browser', hosting: { server: 'python' }, context: { serviceWorkers: 'block' },
      says: /service worker did not start within 15 s: this browser may refuse service workers here/ },
    { what: 'a module of the page that does not load', files: { 'vendor/xterm.mjs': null },
      says: /The page\u2019s scripts did not load \(page\.js or vendor\/xterm\.mjs\): reload the page/ },
    { what: 'the worker missing', files: { 'worker.js': null },
      says: /The page\u2019s worker \(worker\.js\) did not start: reload the page/ },
    { what: 'an unknown program', program: 'nosuchprogram',
      says: /^There is no program "nosuchprogram" on this page: pick one from the list/ },
    { what: 'a module that is no module', files: { 'programs/broken.wasm': 'not a module' }, program: 'broken',
      says: /^programs\/broken\.wasm is no WebAssembly module that this browser can run/ },
    { what: 'a browser without SharedArrayBuffer', init: () => { delete globalThis.SharedArrayBuffer; },
      says: /no SharedArrayBuffer or no Atomics\.wait, which the programs\u2019 reads need/ },
    { what: 'a browser without Atomics.wait', init: () => { delete Atomics.wait; },
      says: /no SharedArrayBuffer or no Atomics\.wait, which the programs\u2019 reads need/ },
  ];
  for (const { what, files, hosting = {}, context: options, init, program = 'addtwo', says } of cases) {
    test(what, async () => {
      const copy = files ? siteCopy(files) : null;
      const server = await serveSite({ ...hosting, folder: copy?.folder ?? site });
      const context = await browser.newContext(options);
      try {
        const page = await context.newPage();
        if (init) await page.addInitScript(init);
        await page.goto(`${server.address}#${program}`);
        assert.match(await problemOf(page), says);
      } finally {
        await context.close();
        server.close();
        copy?.remove();
      }
    });
  }

  test('the page opened as a file', async () => {
    const page = await browser.newPage();
    try {
      await page.goto(`${pathToFileURL(join(site, 'index.html')).href}#addtwo`);
      assert.match(await problemOf(page), /^This page runs from a web server, not from a file: in its folder run python3 -m http\.server/);
    } finally {
      await page.close();
    }
  });
});

describe('the page on the wire', () => {
  // Bytes and requests of a first visit to addtwo and of a revisit, each to
  // its first prompt, on a fresh profile.
  async function visits(hosting) {
    const server = await serveSite(hosting);
    const proxy = await countingProxy(server.port);
    const context = await browser.newContext();
    try {
      const address = `http://127.0.0.1:${proxy.port}/#addtwo`;
      const page = await context.newPage();
      const failed = [];
      page.on('response', (response) => response.status() >= 400 && failed.push(`${response.status()} ${response.url()}`));
      await page.goto(address);
      await waitForRead(page, 0);
      await waitForState(page, () => navigator.serviceWorker.controller !== null);
      const first = proxy.counts();
      proxy.reset();
      await page.close();
      const again = await context.newPage();
      await again.goto(address);
      await waitForRead(again, 0);
      return { first, revisit: proxy.counts(), failed };
    } finally {
      await context.close();
      proxy.close();
      server.close();
    }
  }

  for (const hosting of [{ server: 'node' }, { server: 'python' }]) {
    test(`a revisit costs next to nothing (${hosting.server === 'node' ? 'web/serve.mjs' : 'python3 -m http.server'})`, async () => {
      const { first, revisit, failed } = await visits(hosting);
      console.log(`${hosting.server === 'node' ? 'web/serve.mjs' : 'http.server'}: first visit ${first.bytes} bytes in `
        + `${first.requests} requests, revisit ${revisit.bytes} bytes in ${revisit.requests} requests`);
      // The one request left is the service worker's check for a new version.
      assert.ok(revisit.bytes < 2000, `a revisit cost ${revisit.bytes} bytes`);
      assert.ok(revisit.requests <= 1, `a revisit made ${revisit.requests} requests`);
      // A missing own list (programs/own.txt) is no failure; a favicon is there.
      assert.deepEqual(failed.filter((entry) => !entry.endsWith('/programs/own.txt')), []);
      if (hosting.server === 'node') assert.ok(first.bytes < 160 * 1024, `a first visit cost ${first.bytes} bytes`);
    });
  }
});
