#pragma once
// A frame's paint made cheap, pixel for pixel the same. The style loads its frame picture from
// its resources on every paint (a file look-up and two stats of the time zone each time), and
// a text box's caret blink, twice a second, repainted the whole frame behind it. Here the
// frame's picture is drawn once per size and kept, and a paint that only a text box's opaque
// inside covers (its caret, its text) leaves the frame behind it alone.

class QGroupBox;

namespace kx72 {

// For a frame of the window; its children keep their own style.
void LightenGroupBoxPaint(QGroupBox* box);
// Whether the frames are drawn from the picture read once (false before the first frame, or
// where the style draws its frames otherwise and so draws them itself).
bool GroupBoxFramesFromTheirPicture();

}  // namespace kx72
