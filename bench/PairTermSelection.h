#pragma once

// The scene optimisation's dense pair term with one part of its normal
// equations kept, for probes that tell which part holds an optimum off the
// truth. Kept apart from the probes' engine headers, which declare the scene
// model's control targets in their own way.

namespace pairterm {

enum class Part { Both, Photometric, Geometric };

// Installs the program's dense pass (the dense term must be installed
// first, for its robust schedule) wrapped so that only `part` of every pass's
// normal equations reaches the solve. With one part alone, each pass runs on
// its own (not made along with its pair's other pass), so that its own two
// systems can be told apart; the other part's rows leave the cross term.
void install(Part part);

// The photometric part's traces over the geometric part's, block 0 the
// translation and block 1 the rotation parameters, of the last pass that
// succeeded (0 before any).
double lastPartRatio(int block);

} // namespace pairterm
