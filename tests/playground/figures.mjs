// The playground's figures, printed: its first load (the bytes of every file
// the page fetched, and the time from the navigation to the page being ready
// to run), the emulated PC's boot from Run to the program's first wait for a
// key, and a key typed into the screen to its echo in VGA memory.
import { launchPage } from '../web/page_driver.mjs';

const RUNS = Number(process.env.RUNS ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `median ${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}`
  + ` to ${Math.max(...values).toFixed(0)})`;

const { browser, address, close } = await launchPage();
const loads = [];
const bytes = [];
const boots = [];
const echoes = [];
try {
  for (let run = 0; run < RUNS; ++run) {
    // A new context each time: nothing cached, no service worker yet.
    const context = await browser.newContext();
    const page = await context.newPage();
    let fetched = 0;
    page.on('response', async (response) => {
      try { fetched += (await response.body()).length; } catch { /* a redirect has none */ }
    });
    await page.goto(`${address}playground/?example=readtwo`);
    await page.waitForFunction(() => window.console80Playground?.ready, null, { timeout: 60000 });
    loads.push(await page.evaluate(() => window.console80Playground.readyAt));
    await page.click('#run');
    await page.waitForFunction(() => window.console80Playground.machine.state.firstWaitAt !== null, null,
      { timeout: 60000 });
    boots.push(await page.evaluate(() => {
      const { state } = window.console80Playground.machine;
      return state.firstWaitAt - state.startedAt;
    }));
    // The key's echo: the time from its keydown to the first look at VGA
    // memory that shows it at the cursor's old place.
    await page.click('#screen');
    const echo = page.evaluate(() => new Promise((resolve) => {
      const { machine } = window.console80Playground;
      const place = 2 * machine.textMemory().cursor;
      document.getElementById('screen').addEventListener('keydown', (event) => {
        const typed = event.timeStamp;
        const look = () => {
          if (machine.textMemory().memory[place] === 0x37) resolve(performance.now() - typed);
          else setTimeout(look, 0);
        };
        look();
      }, { once: true });
    }));
    await page.keyboard.press('7');
    echoes.push(await echo);
    bytes.push(fetched);
    await context.close();
  }
} finally {
  await close();
}
console.log(`the playground's first load: ${median(bytes)} bytes; navigation to ready, ms: ${range(loads)}`);
console.log(`v86: Run to the first wait for a key, ms: ${range(boots)}`);
console.log(`v86: a key to its echo in VGA memory, ms: ${range(echoes)}`);
