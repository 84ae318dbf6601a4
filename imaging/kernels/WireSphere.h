#pragma once

// A sphere of latitude circles and meridians drawn as lines with immediate-mode
// OpenGL into the current context, centred at the model-view origin. The
// scene renderer marks positions with it.
void drawWireSphere(double radius, int slices, int stacks);

// Allocates |n| + 1 zero-initialised entries per table and fills them with the
// sines and cosines of the circle in n steps (2 pi / n each, opposite
// direction for negative n); the last entry repeats the first. When either
// allocation fails, both pointers are left null.
void makeCircleTable(double*& sines, double*& cosines, int n);
