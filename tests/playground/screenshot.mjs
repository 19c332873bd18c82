// The playground's picture for docs/playground.png: the registers example
// run, its two dumps on the PC's screen, taken by the tests' headless Chromium.
//   node tests/playground/screenshot.mjs [FILE]   (tools/web-playground --screenshot)
import { join } from 'node:path';

import { launchPage, source } from '../web/page_driver.mjs';

const file = process.argv[2] ?? join(source, 'docs/playground.png');
const { browser, address, close } = await launchPage();
try {
  const page = await browser.newPage({ viewport: { width: 1640, height: 600 } });
  await page.goto(`${address}playground/?example=registers`);
  await page.waitForFunction(() => window.console80Playground?.ready, null, { timeout: 60000 });
  await page.click('#run');
  await page.waitForFunction(() => window.console80Playground.machine.state.ended, null, { timeout: 60000 });
  await page.screenshot({ path: file });
  console.log(`The playground's picture: ${file}`);
} finally {
  await close();
}
