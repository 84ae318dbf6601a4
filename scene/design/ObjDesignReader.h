#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include <TooN/TooN.h>

#include "scene/design/DesignMesh.h"
#include "scene/measure/PrimitiveDetectionResult.h"

struct DesignCompareSceneData;
struct DesignDataPointer;

// Local design models in Wavefront OBJ form. The scene's length unit is the
// millimetre; a unit scale is millimetres per file unit, and a negative scale
// means the user chose none (the file's "# ModelUnit" comment then decides).
namespace objdesign {

// What a "# ModelUnit" comment line says (upper-cased): whether it names a
// known unit, and the scale when the unit is not the millimetre.
struct UnitWord {
    bool known = false;
    std::optional<float> scale;
};
UnitWord unitOfCommentLine(const std::string& line);

// 1 when a "# ModelUnit" line names a known unit, 0 when none does, -1 when
// the file cannot be opened.
int haveDesignFileUnits(const std::string& path);

// A design read from an OBJ file (its offset added to every vertex in
// double precision before the conversion).
using ObjDesign = LoadedDesign;

// The most a design may hold. A faceted triangle costs 84 bytes in the
// final mesh (and 12 more while the file is read), a vertex 24 while it is
// read: the defaults keep a design within about a gigabyte.
struct ObjLimits {
    static constexpr std::size_t kMaxTriangles = 8'000'000;
    static constexpr std::size_t kMaxVertices = 8'000'000;
    std::size_t maxTriangles = kMaxTriangles;
    std::size_t maxVertices = kMaxVertices;
};

// The largest design file read, local or downloaded from the design service.
inline constexpr std::uint64_t kMaxDesignFileBytes = 1ull << 30;

// Empty when the file cannot be opened, is no regular file or is larger than
// kMaxDesignFileBytes, a vertex line lacks three finite numbers, the file
// holds more triangles or vertices than the limits (read no further), or no
// triangle remains (each logged, and the reason put in `problem` for the
// user). Faces of other than three or four references, or naming no vertex
// of the file, are dropped. The file is opened without blocking (a FIFO
// named there is refused at once).
std::optional<ObjDesign> readObjDesign(const std::string& path, float unitScale, const ObjLimits& limits = {},
                                       std::string* problem = nullptr);
// The same from a stream; `name` names it in the messages.
std::optional<ObjDesign> readObjDesign(std::istream& in, const std::string& name, float unitScale,
                                       const ObjLimits& limits = {}, std::string* problem = nullptr);

// Whether a local design file is read as OBJ: its name ends in ".obj",
// capitals or not (other files are in the design service's format).
bool isObjPath(const std::string& path);
// Names a local design file in the design data pointer (type 3 for OBJ,
// 1 otherwise, "LocalFile" the path), so that a reopened scan finds it.
void pointAtLocalDesign(DesignDataPointer& pointer, const std::string& path);

// Reads the design and hands it, in single precision with its offset, to the
// design data (which writes the mesh cache). The caller holds the write scope.
bool loadObjDesign(DesignCompareSceneData& design, const std::string& path, float unitScale);

// The reason of a failed design read, as the log has it: the message, or
// "unusable design" when the reader gave none.
void noteProblem(std::string* problem, const std::string& text);

} // namespace objdesign
