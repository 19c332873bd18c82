// The page's picture for docs/web-page.png: readten in the middle of its
// entries, taken by the headless Chromium of the tests.
//   node tests/web/screenshot.mjs [FILE]        (tools/web --screenshot)
import { join } from 'node:path';

import { launchPage, line, openProgram, source, typeItem, waitForRead } from './page_driver.mjs';

const file = process.argv[2] ?? join(source, 'docs/web-page.png');
const launched = await launchPage();
try {
  const { page: shown } = await openProgram(launched.browser, launched.address, 'readten');
  await shown.setViewportSize({ width: 1600, height: 620 });
  let waits = 0;
  for (const item of [line('1'), line('-2'), line('3'), line('45'), ['-6']]) {
    await waitForRead(shown, waits);
    waits = await typeItem(shown, item);
  }
  await waitForRead(shown, waits);
  await shown.screenshot({ path: file });
  console.log(`The page's picture: ${file}`);
} finally {
  await launched.close();
}
