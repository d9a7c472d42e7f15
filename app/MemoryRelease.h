#pragma once
// Gives back to the system what the start needed and the running program does not: once the
// splash is gone and the main window has drawn its texts.

namespace kx72 {

// The heap's free pages go back (the start's pictures and their decoding leave holes), and the
// pages of the font files that the font library has read go out of this process: the glyphs
// the windows draw are in Qt's glyph cache by then, and a page asked for again comes back from
// the system's file cache. A font file is mapped read-only, so nothing of it is lost.
// Returns the KiB of font file mappings so dropped (0 where there is no such thing).
long ReleaseUnusedMemory();

}  // namespace kx72
