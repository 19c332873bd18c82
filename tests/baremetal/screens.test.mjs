// Every program as a kernel under QEMU, on the keys the page's tests type: at
// every read, once the kernel waits in it with every key taken in, and at the
// end, VGA text memory and the hardware cursor must show the POSIX build's
// screen for the same keys in libvterm, cell for cell.
import { describe, it } from 'node:test';

import { Machine } from './qemu_machine.mjs';
import { allScripts, checkScreens } from './scripts.mjs';

describe('each kernel shows the POSIX build\'s screen for the same keys', { concurrency: 2 }, () => {
  for (const script of allScripts()) {
    it(script.name, () => checkScreens(Machine, script));
  }
});
