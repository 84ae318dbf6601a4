/*
 * Turns the covered cells of a quadtree into a triangle mesh lying on a detected plane or
 * cylinder. Each public function builds a frame for its primitive and hands buildMesh two
 * functions, one for positions and one for normals. buildMesh collects the covered rectangles in
 * surface coordinates, then lifts their corners into the world. The result carries no bounds or
 * groups.
 */
#include "scene/measure/PrimitiveMeshes.h"

#include <functional>

#include "scene/measure/PrimitiveFrames.h"

namespace {

// A covered leaf as a metric rectangle in the primitive's coordinates.
struct CoveredRectangle {
    double x0, y0, x1, y1;
};

void collectCoveredLeaves(const CellQuadtree& tree, std::uint32_t node, std::int32_t x0, std::int32_t y0,
                          std::int32_t x1, std::int32_t y1, std::vector<CoveredRectangle>& out)
{
    // A covered node is taken whole and its children are not visited; any other node adds nothing
    // itself and only passes the search on.
    if (tree.payload[node] == 1) {
        out.push_back({tree.originX + x0 * tree.cellSizeX, tree.originY + y0 * tree.cellSizeY,
                       tree.originX + x1 * tree.cellSizeX, tree.originY + y1 * tree.cellSizeY});
        return;
    }
    const std::int32_t mx = CellQuadtree::midpoint(x0, x1);
    const std::int32_t my = CellQuadtree::midpoint(y0, y1);
    // Bit 0 of the quadrant picks the upper x half and bit 1 the upper y half: with both ranges 0
    // to 8 split at 4, quadrant 2 covers x 0 to 4 and y 4 to 8.
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const std::uint32_t child = tree.nodes[node][quadrant];
        if (child == CellQuadtree::kNoChild)
            continue;
        collectCoveredLeaves(tree, child, quadrant & 1 ? mx : x0, quadrant & 2 ? my : y0, quadrant & 1 ? x1 : mx,
                             quadrant & 2 ? y1 : my, out);
    }
}

void appendVertex(PrimitiveDetectionResult& result, const TooN::Vector<3, double>& point,
                  const TooN::Vector<3, double>& normal)
{
    for (int i = 0; i < 3; ++i) {
        result.vertices.push_back(static_cast<float>(point[i]));
        result.normals.push_back(static_cast<float>(normal[i]));
    }
}

// Two triangles per covered leaf, wound so that they face along the normal
// the surface function gives.
void buildMesh(const CellQuadtree& cells, PrimitiveDetectionResult& result, float& sizeValue,
               const std::function<TooN::Vector<3, double>(double, double)>& toWorld,
               const std::function<TooN::Vector<3, double>(double, double)>& normalAt)
{
    result.clear();
    sizeValue = 0;
    // Node 0 is the root, so an empty tree has nothing to index; the mesh is already cleared by
    // then.
    if (cells.nodeCount == 0)
        return;
    std::vector<CoveredRectangle> leaves;
    collectCoveredLeaves(cells, 0, cells.x0, cells.y0, cells.x1, cells.y1, leaves);
    for (const CoveredRectangle& leaf : leaves) {
        // Leaves share no vertices, so the second leaf starts at 4 and yields triangles 4, 5, 6
        // and 4, 6, 7.
        const auto first = static_cast<std::uint32_t>(result.vertices.size() / 3);
        const double corners[4][2] = {{leaf.x0, leaf.y0}, {leaf.x1, leaf.y0}, {leaf.x1, leaf.y1}, {leaf.x0, leaf.y1}};
        for (const auto& corner : corners)
            appendVertex(result, toWorld(corner[0], corner[1]), normalAt(corner[0], corner[1]));
        result.faceIndices.insert(result.faceIndices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
}

} // namespace

void buildPlaneMesh(const CellQuadtree& cells, const DetectedPlane& plane, PrimitiveDetectionResult& result,
                    float& sizeValue)
{
    const PlaneFrame frame(plane);
    // Taken from the frame's own rotation, so it agrees with the positions that toWorld gives.
    const TooN::Vector<3, double> normal = widenedRotation(frame.planeToWorld) * TooN::makeVector(0.0, 0.0, 1.0);
    buildMesh(
        cells, result, sizeValue, [&](double u, double v) { return frame.toWorld(u, v); },
        [&](double, double) { return normal; });
}

void buildCylinderMesh(const CellQuadtree& cells, const DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                       float& sizeValue)
{
    const CylinderFrame frame(cylinder);
    // Only corners lie on the cylinder; each leaf is flat between them. An arc of 60 at radius 100
    // dips about 4.5 below the surface midway.
    buildMesh(
        cells, result, sizeValue, [&](double arc, double height) { return frame.toWorld(arc, height); },
        [&](double arc, double) { return frame.surfaceNormalAt(arc); });
}
