#pragma once

// The point stages of post-processing: per-pixel depth refinement of every
// free key frame against its point neighbours (three passes), the key
// frames' brightness offsets, and colour levelling. The depth corrections
// join the depth images last, so a cancel before that leaves them as they were.

#include <cstddef>
#include <functional>
#include <vector>

class PyramidResources;
class Quince;
class Scene;

namespace engine {

struct PointRefinementRequest {
    // Key frames with a smaller index are held (the scan's fixed base).
    int fixedBelow = 0;
    bool colourLeveling = true;
    // Pyramid workspace to re-derive a refined key frame's images from its
    // new depth; none leaves them as they were.
    PyramidResources* work = nullptr;
    // Threads that run the key frames' work items side by side; 0: the
    // cores this process may run on, at most 4. The results do not depend
    // on it.
    int threads = 0;
    // Told after each step the stage (depth or colour) and its share done
    // (0..1); returns false to stop.
    std::function<bool(bool colourStage, float stageDone)> step;
    // One byte per key frame of the scene: 1 where this run made the key
    // frame's normals from its depth of record, holes filled (and the depth
    // is unchanged since). Only such normals are given back for the colour
    // stage and made again to the same bytes; any others stay as they are.
    std::vector<unsigned char> normalsMadeFromDepth;
    // False when the caller gives back the normals the run made once it
    // ends (Optimise does): those the colour stage gave back are then not
    // made again for every key frame at its end.
    bool normalsKeptAfter = true;
};

// False when the step callback stopped it (no depth was changed then).
bool refineKeyFramePoints(Scene& scene, const PointRefinementRequest& request);

// The bytes of the images that refineKeyFramePoints makes for a key frame
// and that every key frame holds at once, unpacked, at the stages' highest:
// the end, where every key frame holds its colour corrections and, unless it
// holds one already, its weight image, of its depth's size (the depth
// passes and the colour stage hold the depth corrections instead, less; the
// corrections are given back once they joined the depth, before the colour
// corrections are unpacked). The invalid-depth mask and the depth-edge zone
// are held packed but while the key frame's own items run, the depth edges
// and weight image but for the items at hand (until the colour stage's end,
// when the weight images are unpacked again), the colour corrections but
// while the key frame's colour item runs and from the stage's end, the
// luminance only for the last depth pass's items at hand, and the colour
// stage makes the normals of the depth's size only for the items at hand.
// 0 for a key frame the stages cannot refine (no depth or camera helper).
std::size_t pointStageImageBytes(const Quince& keyFrame);

} // namespace engine
