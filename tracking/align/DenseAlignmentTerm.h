#pragma once

// The dense key-frame-to-key-frame term of the scene optimisation runs on
// this layer's dense RGB-D alignment. The scene model sits below tracking/
// and only declares the pass it needs; the program and the tests install it
// when the engine starts (see DenseAlignmentPass.h for the pass itself).
void installDenseAlignmentTerm();
// Takes it out again: the solve then refuses dense terms (tests of that).
void removeDenseAlignmentTerm();
