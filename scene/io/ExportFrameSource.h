#pragma once

// Where the point-cloud writers take their frames from. A whole scene's
// frames do not fit in memory twice over, so a writer asks for one frame at a
// time and lets it go before it asks for the next: the export's own memory is
// one key frame's images plus the writer's buffers, whatever the scene's size.

#include <cstddef>
#include <vector>

#include "scene/io/PointExtraction.h"

class ExportFrameSource {
public:
    virtual ~ExportFrameSource() = default;

    virtual std::size_t size() const = 0;

    // Frame `index`. A source that makes its frames on demand builds it into
    // `scratch` (releasing the frame held there first) and returns that; a
    // source that holds its frames returns its own and leaves `scratch` alone.
    virtual const ExportFrame& frame(std::size_t index, ExportFrame& scratch) const = 0;

    // True when every frame is held in memory already, so frames may be read
    // from several threads at once; made frames are made on the caller's
    // thread only (reading a key frame back may need its GL context).
    virtual bool holdsFrames() const = 0;
};

// Frames prepared beforehand, e.g. by tests or by callers that export a few
// frames of their own.
class ExportFrameList final : public ExportFrameSource {
public:
    explicit ExportFrameList(const std::vector<ExportFrame>& frames) : frames_(frames) {}

    std::size_t size() const override { return frames_.size(); }
    const ExportFrame& frame(std::size_t index, ExportFrame&) const override { return frames_.at(index); }
    bool holdsFrames() const override { return true; }

private:
    const std::vector<ExportFrame>& frames_;
};
