// Every program as a kernel under QEMU, on the keys the page's tests type: at
// every read, once the kernel waits in it with every key taken in, and at the
// end, VGA text memory and the hardware cursor must show the POSIX build's
// screen for the same keys in libvterm, cell for cell.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';

import { scripts } from '../web/page_driver.mjs';
import { Machine } from './qemu_machine.mjs';
import { posixScreen, vgaScreen } from './vga_screen.mjs';
import { bareScripts, keysOfPress, posixScreensOf, source } from './scripts.mjs';

const kernels = process.env.CONSOLE80_BAREMETAL_BIN ?? join(source, 'build/baremetal/bin');
const fixtures = process.env.CONSOLE80_BAREMETAL_FIXTURES ?? join(source, 'build/baremetal/test-bin');

async function screenOf(machine) {
  return vgaScreen(await machine.videoMemory(), await machine.cursorOffset());
}

// Types the keys of an item, each once the kernel waits again, as the POSIX
// screens have them.
async function typeItem(machine, item) {
  for (const [index, key] of item.entries()) {
    if (index > 0) await machine.waitForRead();
    if (typeof key === 'string') await machine.type(key);
    else await machine.sendKey(keysOfPress(key.press));
  }
}

describe('each kernel shows the POSIX build\'s screen for the same keys', { concurrency: 2 }, () => {
  for (const { program, what, items, kernel } of [...scripts, ...bareScripts]) {
    it(`${kernel ?? program}${what ? ` (${what})` : ''}`, async () => {
      const path = kernel ? join(fixtures, `${kernel}.elf`) : join(kernels, `${program}.elf`);
      const [expected, machine] = await Promise.all([posixScreensOf(program, items), Machine.boot(path)]);
      try {
        for (const [read, item] of items.entries()) {
          await machine.waitForRead();
          assert.deepEqual(await screenOf(machine), posixScreen(expected.get(`read ${read}`)), `read ${read}`);
          await typeItem(machine, item);
        }
        const { code } = await machine.waitForExit();
        assert.deepEqual(await screenOf(machine), posixScreen(expected.get('end')), 'the end');
        assert.equal(`exit code ${code}`, expected.get('exit'));
      } finally {
        await machine.close();
      }
    });
  }
});
