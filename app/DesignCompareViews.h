#pragma once

// The design-compare workflow's links to the program: its views are the
// 3D page's scene view items and its picks are fitted on the engine's
// primitive detection, on the engine-thread resources' thread. Once at
// start-up, before the interface creates a workflow.
void installDesignCompareViewLinks();
