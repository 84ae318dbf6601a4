#pragma once

// The annotations of a scan. The scan owns the set and moves it with its
// shared block; the annotation records themselves arrive with the
// annotation tools.
struct SceneAnnotationSet {};
