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

// Applies both settings once per process; later calls do nothing. False when
// the C library refused one of them (the heap then behaves as by default).
bool keepLargeBuffersInHeap();

// Hands the free space of every heap back to the system. The settings above
// keep up to kHeapTrimThresholdBytes of freed buffers per heap for reuse,
// which is right while a scan runs and wrong once it was released: called
// then, the next scan starts from the memory the program really uses.
void returnFreeHeapToSystem();

} // namespace platform
