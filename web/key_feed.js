// The keys on their way from the terminal to a module: what the ring of
// shared memory has no room for waits here, in order, and goes in as the
// module takes keys (the host posts 'room'). A paste larger than the ring so
// arrives whole, as the program reads it; what would make more than
// PASTE_LIMIT bytes wait here (a paste of more than 1 MiB) is cut, and the
// caller is told where.
import { ROOM_WANTED, putKeys, ringRoom } from './wasi_host.js';

export const PASTE_LIMIT = 1 << 20;

const encoder = new TextEncoder();

// The end of the longest start of `bytes` that fits `room` and ends on a
// whole UTF-8 character.
function cutAt(bytes, room) {
  let end = Math.min(bytes.length, room);
  if (end < bytes.length) {
    while (end > 0 && (bytes[end] & 0xc0) === 0x80) --end;
  }
  return end;
}

// Where a cut fell, for a person: the line of the paste (Enter is CR from the
// terminal) and the text just before it.
function describeCut(bytes, end) {
  const kept = new TextDecoder().decode(bytes.subarray(0, end));
  const lineNumber = (kept.match(/\r\n?|\n/g) ?? []).length + 1;
  const lastLine = kept.slice(Math.max(kept.lastIndexOf('\r'), kept.lastIndexOf('\n')) + 1);
  return { keptBytes: end, totalBytes: bytes.length, line: lineNumber, before: [...lastLine].slice(-24).join('') };
}

export function createKeyFeed(control, ring) {
  const held = [];
  let heldBytes = 0;
  let offset = 0;

  // Puts what is held into the ring, as far as it has room. With some still
  // held, the host is asked for 'room', and the ring is looked at once more,
  // for keys taken before it saw the request.
  function feed() {
    while (held.length > 0) {
      const chunk = held[0].subarray(offset);
      const put = putKeys(control, ring, chunk);
      offset += put;
      heldBytes -= put;
      if (put === chunk.length) {
        held.shift();
        offset = 0;
      } else {
        Atomics.store(control, ROOM_WANTED, 1);
        if (ringRoom(control) === 0) return;
      }
    }
  }

  return {
    // Types `text` after whatever is held; gives null, or where it was cut.
    type(text) {
      const bytes = encoder.encode(text);
      const end = cutAt(bytes, PASTE_LIMIT - heldBytes);
      if (end > 0) {
        held.push(bytes.subarray(0, end));
        heldBytes += end;
        feed();
      }
      return end < bytes.length ? describeCut(bytes, end) : null;
    },
    feed,
    heldBytes: () => heldBytes,
  };
}
