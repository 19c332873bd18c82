// The bare machine's own parts, in kernels of the tests' own: the keyboard's
// codes, keys typed during a pause, the clock, the calendar and the command
// line.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { Machine } from './qemu_machine.mjs';
import { source } from './scripts.mjs';
import { vgaScreen } from './vga_screen.mjs';

const fixtures = process.env.CONSOLE80_BAREMETAL_FIXTURES ?? join(source, 'build/baremetal/test-bin');

async function withMachine(fixture, options, run) {
  const machine = await Machine.boot(join(fixtures, `${fixture}.elf`), options);
  try {
    return await run(machine);
  } finally {
    await machine.close();
  }
}

const linesAfter = (machine, prefix) => machine.lines.map((line) => line.text).filter((text) => text.startsWith(prefix));

describe('the bare machine', { concurrency: 3 }, () => {
  it('ReadKeystroke gives the code of each key as a terminal sends it, the keys without one skipped', async () => {
    // Each key, the modifiers held with it, and the code it gives (none for
    // a key without one, or a lock).
    const keys = [
      [['a'], 97], [['shift', 'a'], 65], [['1'], 49], [['shift', '1'], 33], [['ctrl', 'c'], 3], [['ret'], 13],
      [['backspace'], 127], [['tab'], 9], [['esc'], 27], [['left'], null], [['delete'], null], [['f1'], null],
      [['b'], 98], [['caps_lock'], 'lock'], [['c'], 67], [['shift', 'c'], 99], [['caps_lock'], 'lock'],
      [['d'], 100], [['alt', 'e'], 101], [['minus'], 45], [['shift', 'minus'], 95], [['spc'], 32],
      [['shift', 'slash'], 63], [['kp_enter'], 13], [['q'], 113],
    ];
    await withMachine('keys', {}, async (machine) => {
      for (const [qcodes] of keys) {
        await machine.waitForRead();
        await machine.sendKey(qcodes, { counted: !qcodes.includes('caps_lock') });
      }
      assert.equal((await machine.waitForExit()).code, 0);
      const expected = keys.filter(([, code]) => typeof code === 'number').map(([, code]) => `key ${code}`);
      assert.deepEqual(linesAfter(machine, 'key '), expected);
    });
  });

  it('the README\'s first program runs, and its return from main ends the machine with exit code 0', async () => {
    await withMachine('hello', {}, async (machine) => {
      await machine.waitForRead();
      await machine.type('-42\r');
      assert.equal((await machine.waitForExit()).code, 0);
      const screen = vgaScreen(await machine.videoMemory(), await machine.cursorOffset());
      assert.equal(screen.rows[2], '          Hello from console80! A number, please: -42|');
      assert.equal(screen.rows[3], 'You typed -42|');
      assert.equal(screen.cursor, '4,0');
    });
  });

  it('keys typed during a pause are kept for the read after it', async () => {
    await withMachine('pause_then_read', {}, async (machine) => {
      await machine.line((text) => text === 'pausing');
      await machine.type('xy\r');
      assert.equal((await machine.waitForExit()).code, 0);
      assert.deepEqual(linesAfter(machine, 'keys during'), ['keys during the pauses 3']);
      assert.deepEqual(linesAfter(machine, 'line '), ['line xy']);
      // All three were there before the read: it never waited.
      assert.deepEqual(linesAfter(machine, 'wait '), []);
    });
  });

  it('the clock reads the CMOS clock on, the calendar converts, the command line is the loader\'s', async () => {
    const base = Date.UTC(2024, 1, 29, 23, 59, 58);
    const kernel = join(fixtures, 'clock.elf');
    const booted = Date.now();
    await withMachine('clock', { append: 'one two', rtc: 'base=2024-02-29T23:59:58' }, async (machine) => {
      assert.equal((await machine.waitForExit()).code, 0);
      const ended = Date.now();
      const texts = machine.lines.map((line) => line.text);
      const fieldsOf = (text) => text.split(' ').slice(1).map(Number);
      const msOf = ([year, month, , day, hour, minute, second, ms]) => {
        const date = new Date(0);
        date.setUTCFullYear(year, month - 1, day);
        date.setUTCHours(hour, minute, second, ms);
        return date;
      };
      const ticksOf = (date) => String((BigInt(date.getTime()) + 11644473600000n) * 10000n);
      const isValid = (fields) => {
        const [year, month, , day, hour, minute, second, ms] = fields;
        if (year < 1601 || year > 30827 || hour > 23 || minute > 59 || second > 59 || ms > 999) return false;
        const date = msOf(fields);
        return date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
      };
      // The table of dates: each converted, or refused.
      for (let i = 0; texts[i].startsWith('date '); i += 2) {
        const fields = fieldsOf(texts[i]);
        assert.equal(texts[i + 1], isValid(fields) ? `ticks ${ticksOf(msOf(fields))}` : 'invalid', texts[i]);
      }
      assert.ok(texts.includes('ticks 125911584000000000'), '2000-01-01');
      // The reading: from the RTC's base on, no later than the host's time
      // since the boot allows, and every routine's view of it the same.
      const utc = texts.filter((text) => text.startsWith('utc '));
      const first = fieldsOf(utc[0]);
      const reading = msOf(first);
      assert.ok(reading.getTime() >= base && reading.getTime() <= base + (ended - booted) + 1000, utc[0]);
      assert.equal(first[2], reading.getUTCDay(), 'day of the week');
      const ticks = texts.find((text) => text.startsWith('ticks now '));
      const sinceMidnight = Number(texts.find((text) => text.startsWith('since midnight ')).split(' ')[2]);
      const ticksReading = BigInt(ticks.split(' ')[2]);
      assert.ok(ticksReading >= BigInt(ticksOf(reading)) && ticksReading < BigInt(ticksOf(reading)) + 10000000n, ticks);
      const midnightOf = (fields) => ((fields[4] * 60 + fields[5]) * 60 + fields[6]) * 1000 + fields[7];
      assert.ok(sinceMidnight >= midnightOf(first) || sinceMidnight < 1000, `since midnight ${sinceMidnight}`);
      // The clock goes on: after the pauses, at least their 1.5 s later.
      assert.ok(msOf(fieldsOf(utc[1])).getTime() - reading.getTime() >= 1500, utc[1]);
      assert.ok(texts.includes(`command line ${kernel} one two`), texts.join('\n'));
    });
  });
});
