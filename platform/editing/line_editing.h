// The line editor that a terminal's own line mode lacks: the console's editing
// keys (arrows, Home and End, Delete, Insert, Esc, history) and the ones users
// of POSIX shells type by habit, with the entry drawn as the console draws it.
//
// Portable on purpose: keys are decoded apart from the edits, and the edits
// apart from the screen, so that all of it runs in-process in unit tests and
// fuzzers. Only reading the terminal and writing the drawing out belong to a
// platform (platform/posix/line_editor.cpp).
//
// The layers, lowest first: platform/shared/ (characters.h, UTF-8 and
// columns; key_decoding.h, the keys; terminal_settings.h), then line_entry.h
// (the entry record), entry_layout.h (where its characters stand),
// line_drawing.h (the entry on the screen), screen_moves.h (the drawing's
// moves), entry_history.h, editor_state.h (the editor's state, for its own
// files), and this header, the editor as a whole: each
// includes only those below it (docs/architecture.md).
#pragma once

#include <cstddef>

#include "platform/editing/line_drawing.h"
#include "platform/shared/characters.h"
#include "platform/shared/key_decoding.h"

namespace console80::editing {

// What a key did: the entry goes on, is done (Enter), or the input ended.
enum class Outcome : std::uint8_t { kGoesOn, kDone, kEnded };

// Starts an entry at `start`, the cursor's column on a terminal `width`
// columns wide (width when a wrap is pending after the last column), drawing
// through `out`. Insert mode; history from earlier entries of this process.
void Begin(const Settings& settings, int start, int width, DrawnBytesOut out);

// Applies one key to the entry; what it changed is drawn by the next Draw, or,
// after kDone, by DrawLineBreak. kEnded leaves the screen as it is.
Outcome Apply(const KeyPress& key);

// The edit of an entry that Begin started: each key that `source` gives,
// decoded for the terminal's settings and applied, until one is done with it
// (kDone or kEnded). A byte read past the last key is left in source.held,
// for the next read to take first.
Outcome EditEntry(ByteSource& source);

// Forgets the earlier entries that Up and Down walk.
void ClearHistory();

// The entry's bytes, valid until the next Begin.
const char* EntryBytes(std::size_t* length);

// The entry, done with Enter, taken in as a line read is: its characters and
// CR LF, the delivery's pending rest for the reads that follow.
void PresentEntry();

}  // namespace console80::editing
