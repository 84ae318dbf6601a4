#pragma once

#include <cstddef>

// The live path allocates and frees the same large working memory every
// frame, much of it inside the GL driver: a software rasteriser builds its
// per-draw vertex and bin data in the render thread's heap and frees it when
// the draw is done. With the C library's default limits the freed top of the
// heap goes back to the system after each frame and every page of it faults
// in again on the next, which costs more render-thread time than the drawing
// itself. Raising the limits keeps that memory for reuse.
namespace gl_heap {

// Freed heap top kept before it is handed back to the system.
inline constexpr std::size_t kTrimThresholdBytes = std::size_t{256} << 20;
// Blocks from this size up are mapped on their own (and unmapped when freed);
// smaller ones, frame-sized images included, come from the reusable heap. The
// largest value the C library accepts, the one its own adaptive rule reaches.
inline constexpr std::size_t kMmapThresholdBytes = std::size_t{32} << 20;

// Sets both limits for the whole process, once; later calls do nothing.
// Returns whether the C library took them.
bool keepFreedHeapForFrameReuse();

} // namespace gl_heap
