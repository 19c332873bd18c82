// Every program as a kernel in v86, the page's PC emulator, under Node: on
// the same scripts as under QEMU, the POSIX build's screens cell for cell.
import { describe, it } from 'node:test';

import { allScripts, checkScreens } from './scripts.mjs';
import { V86Machine } from './v86_machine.mjs';

describe('each kernel in v86 shows the POSIX build\'s screen for the same keys', { concurrency: 2 }, () => {
  for (const script of allScripts()) {
    it(script.name, () => checkScreens(V86Machine, script));
  }
});
