#pragma once

struct GlStateSnapshot;

// A frame step that threw may have stopped between a pass's set-up and its
// clean-up. This brings back the fixed state recorded before the step and
// unbinds what the step may have left bound (program, textures, buffers,
// vertex arrays), so that the overlay, Qt Quick and the next frame start from
// known state. Needs a current GL context.
void restoreGlStateAfterFailedStep(const GlStateSnapshot& before);
