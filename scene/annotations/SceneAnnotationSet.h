#pragma once

#include <memory>
#include <vector>

class SceneAnnotation;

// The annotations of a scan, in the order they were made. The scan owns the
// set and moves it with its shared block.
struct SceneAnnotationSet {
    std::vector<std::shared_ptr<SceneAnnotation>> annotations;
};
