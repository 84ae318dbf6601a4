#pragma once

#include <TooN/TooN.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/PixelTypes.h"

// Analytic scenes for synthetic RGB-D sequences: axis-aligned boxes (solid
// furniture, or the inside of a room) and upright cylinders, every surface
// procedurally textured. World frame: metres, z up, floor at z = 0.

namespace synthetic {

using Vec3 = TooN::Vector<3, double>;

// Room: a 5 x 4 m room, seen from a camera wandering about its middle.
// TableTop: objects on a table, circled at arm's length.
// Studio: a 3.2 x 3 m room whose every surface lies within about 2.4 m of
// the camera standing in it (inside a short-range depth camera's cut-off),
// swept along a closed path (see SyntheticCameraPath).
// Corridor: a 2 x 8 m corridor whose long walls carry a faint, repetitive
// texture, broken only by a few doors and objects, walked along.
enum class SceneKind { Room, TableTop, Studio, Corridor };

// "room", "table-top", "studio" or "corridor"; nullopt for anything else.
std::optional<SceneKind> sceneKindFromName(const std::string& name);
const char* sceneKindName(SceneKind kind);

// A square tag printed flat on a surface: its 8 x 8 cells (black border and
// 6 x 6 data cells, bit 35 of `code` at the top left, a set bit white) in a
// white margin one cell wide. `size` is the black border's side in metres;
// `right` and `up` are unit vectors along the print, seen from the front.
struct PrintedTag {
    int id = -1;
    std::uint64_t code = 0;
    TooN::Vector<3, double> centre = TooN::Zeros;
    TooN::Vector<3, double> right = TooN::Zeros;
    TooN::Vector<3, double> up = TooN::Zeros;
    double size = 0.0;
};

struct SurfaceHit {
    double distance = 0.0; // along the ray, in units of the ray's direction vector
    Vec3 point = TooN::Zeros;
    Vec3 normal = TooN::Zeros; // unit, facing the ray's origin side of the surface
    int primitive = -1;
};

class SyntheticScene {
public:
    struct Box {
        Vec3 min;
        Vec3 max;
        bool seenFromInside = false; // the room's walls, floor and ceiling
        int material = 0;
    };
    // A rectangular hollow cut into the top of a solid box (a pit in a
    // table): its top lies flush with the box's top face, which is open
    // over the hollow; walls and bottom take the box's material.
    struct Recess {
        Vec3 min;
        Vec3 max;
    };
    struct Cylinder {
        double x = 0.0;
        double y = 0.0;
        double radius = 0.0;
        double zMin = 0.0;
        double zMax = 0.0;
        int material = 0;
    };

    // The solid boxes and the cylinders, one bit each by their primitive
    // index (hit.primitive); solids past the 64th are always tested.
    using SolidSet = std::uint64_t;
    static constexpr SolidSet kAllSolids = ~SolidSet{0};

    explicit SyntheticScene(SceneKind kind);

    SceneKind kind() const { return kind_; }

    // The nearest surface the ray origin + s * direction (s > 0) meets.
    std::optional<SurfaceHit> castRay(const Vec3& origin, const Vec3& direction) const;
    // The same, testing only the solids of `candidates` (and every box seen
    // from inside). With candidates from solidsNearCone for a cone holding
    // the direction, the hit is the one castRay finds.
    std::optional<SurfaceHit> castRay(const Vec3& origin, const Vec3& direction, SolidSet candidates) const;

    // Every solid that castRay would test for some ray from `origin` within
    // `halfAngle` radians of `axis`: a renderer finds them once per block of
    // neighbouring pixels instead of once per ray.
    SolidSet solidsNearCone(const Vec3& origin, const Vec3& axis, double halfAngle) const;

    // Distance from p to the nearest surface of any primitive, found without
    // ray casting; tests measure rendered depth against it.
    double distanceToSurface(const Vec3& p) const;

    // Lit surface colour at a hit. Lighting is fixed in the world, so a
    // surface point looks the same from every view.
    CVD::Rgb<unsigned char> shade(const SurfaceHit& hit) const;

    // Where hand-held paths through this scene centre and look.
    Vec3 viewCentre() const { return viewCentre_; }
    Vec3 lookTarget() const { return lookTarget_; }

    const std::vector<Box>& boxes() const { return boxes_; }
    const std::vector<Cylinder>& cylinders() const { return cylinders_; }
    const std::vector<Recess>& recesses() const { return recesses_; }

    void cutRecess(const Recess& recess) { recesses_.push_back(recess); }

    // Paints the walls that enclose the scene (the upright faces of the
    // boxes seen from inside) with vertical stripes, dark and light in turn,
    // `period` metres from one dark stripe to the next: a texture that looks
    // the same after a shift by one period.
    void stripeWalls(double period) { stripePeriod_ = period; }
    double stripePeriod() const { return stripePeriod_; }

    // Prints the tags over whatever surface carries them (no depth change):
    // shade() shows their cells in place of the surface texture.
    void printTags(std::vector<PrintedTag> tags);
    const std::vector<PrintedTag>& printedTags() const { return tags_; }

private:
    void buildRoom();
    void buildTableTop();
    void buildStudio();
    void buildCorridor();
    std::optional<CVD::Rgb<unsigned char>> printedTagColour(const SurfaceHit& hit) const;
    void descendIntoRecess(SurfaceHit& hit, const Vec3& direction) const;
    void boundSolids();

    // A sphere around a solid box or a cylinder, with room for rounding.
    struct Bound {
        Vec3 centre;
        double radiusSquared;
    };

    SceneKind kind_;
    std::vector<Box> boxes_;
    std::vector<Cylinder> cylinders_;
    // One per box (unused for the boxes seen from inside), then one per
    // cylinder.
    std::vector<Bound> bounds_;
    std::vector<Recess> recesses_;
    std::vector<PrintedTag> tags_;
    double stripePeriod_ = 0.0; // 0: the walls keep their own texture
    // Each tag's front, right ^ up, formed once instead of for every pixel.
    std::vector<Vec3> tagFronts_;
    Vec3 viewCentre_ = TooN::Zeros;
    Vec3 lookTarget_ = TooN::Zeros;
};

// A pit 120 x 300 mm wide and 30 mm deep in the table-top scene's table,
// beside the box, 60 mm from the table's edge, on the side the camera's
// arc round the table faces, so that its paths see into it.
SyntheticScene::Recess tableTopPit();

} // namespace synthetic
