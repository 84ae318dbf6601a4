#pragma once

// The engine allocates and frees megabyte-sized pixel buffers every frame
// (pyramid scratch, the level images of a new key frame). The C library
// serves blocks above its mapping threshold with fresh memory mappings and
// hands freed space at the top of the heap back to the system, so each such
// buffer would be paid for again with one page fault per page on first touch.
// These settings keep large blocks inside the heap, where a freed buffer is
// reused as it stands.

namespace platform {

// Blocks up to this size come from the heap rather than their own mapping
// (the largest threshold the C library accepts on 64-bit systems).
inline constexpr int kHeapMappingThresholdBytes = 32 * 1024 * 1024;
// Free space at the heap's top is handed back only above this size.
inline constexpr int kHeapTrimThresholdBytes = 512 * 1024 * 1024;
// At most this many heaps (arenas). By default every thread that meets a
// busy heap gets a new one, up to eight per core; the render, engine and
// pool threads of each scan then scatter their short-lived blocks over many
// heaps, and the live blocks left in each keep whole pages resident after a
// trim, so the footprint grew with every scan. The engine's threads allocate
// a few large buffers per frame, so a small number of shared heaps costs them
// next to no waiting.
inline constexpr int kHeapArenaLimit = 2;

// Applies the three settings once per process; later calls do nothing. False
// when the C library refused one of them (the heap then behaves as by
// default). The heap limit binds threads that allocate afterwards: call this
// before the program starts its threads.
bool keepLargeBuffersInHeap();

// Hands the free space of every heap back to the system. The settings above
// keep up to kHeapTrimThresholdBytes of freed buffers per heap for reuse,
// which is right while a scan runs and wrong once it was released: called
// then, the next scan starts from the memory the program really uses.
void returnFreeHeapToSystem();

} // namespace platform
