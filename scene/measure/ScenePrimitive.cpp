/*
 * Manages detected planes and cylinders as entries of the annotation list: numbering, creation,
 * lookup, captions, and the handover of meshes and GL buffers. createScenePrimitiveAnnotation asks
 * nextPrimitiveNumber for a free number, and findPrimitiveAnnotation later finds the entry by kind
 * and number. Numbers are shared by both kinds, so a plane and a cylinder do not get the same one.
 * A cylinder's length comes from walking its quadtree of covered cells.
 */
#include "scene/measure/ScenePrimitive.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"

namespace {

void queueBufferDeletion(unsigned int& name)
{
    if (name != ScenePrimitiveBase::kNoBuffer && name != 0)
        GLObjectRegistry::deleteBuffer(name);
    // Resetting the name makes a second call for the same variable do nothing.
    name = ScenePrimitiveBase::kNoBuffer;
}

bool isPrimitiveKind(int kind)
{
    return kind == ScenePrimitiveBase::kPlane || kind == ScenePrimitiveBase::kCylinder;
}

// Visits the covered nodes of a quadtree with their bounds.
void widenByCoveredRows(const CellQuadtree& tree, std::uint32_t node, std::int32_t x0, std::int32_t y0,
                        std::int32_t x1, std::int32_t y1, std::int32_t& minY, std::int32_t& maxY)
{
    // Also ends the walk at once for a tree without nodes, before either array is indexed.
    if (node >= tree.nodes.size() || node >= tree.payload.size())
        return;
    if (tree.payload[node] == 1) {
        minY = std::min(minY, y0);
        maxY = std::max(maxY, y1);
    }
    const std::int32_t mx = (x0 + x1) / 2;
    const std::int32_t my = (y0 + y1) / 2;
    // The root splits at the centre stored in the tree, deeper nodes at the midpoint of their
    // bounds.
    const std::int32_t splitX = node == 0 ? tree.centreX : mx;
    const std::int32_t splitY = node == 0 ? tree.centreY : my;
    for (int q = 0; q < 4; ++q) {
        const std::uint32_t child = tree.nodes[node][std::size_t(q)];
        if (child == CellQuadtree::kNoChild)
            continue;
        // Bit 0 of the child number picks the upper half in x, bit 1 the upper half in y: child 2
        // covers low x and high y.
        const bool high = q & 1;
        const bool up = q & 2;
        widenByCoveredRows(tree, child, high ? splitX : x0, up ? splitY : y0, high ? x1 : splitX, up ? y1 : splitY,
                           minY, maxY);
    }
}

} // namespace

ScenePrimitiveBase::~ScenePrimitiveBase()
{
    queueBufferDeletion(vertexBuffer);
    queueBufferDeletion(normalBuffer);
    queueBufferDeletion(indexBuffer);
}

void ScenePrimitiveBase::setMesh(PrimitiveDetectionResult mesh)
{
    // Only the pending data changes here; buffers made from an earlier mesh stay until the drawing
    // side replaces them.
    pendingMesh = std::move(mesh);
    meshPending = true;
}

void ScenePrimitiveCylinder::computeLength()
{
    const CellQuadtree& tree = cylinder.coveredCells;
    // The bounds start inverted, so the first covered node sets both of them.
    std::int32_t minY = tree.y1;
    std::int32_t maxY = tree.y0;
    widenByCoveredRows(tree, 0, tree.x0, tree.y0, tree.x1, tree.y1, minY, maxY);
    // Gaps count towards the length: covered rows 2 to 4 and 6 to 8 with cells of 5 mm give (8 -
    // 2) * 5 = 30 mm.
    length = static_cast<float>(static_cast<double>(maxY - minY) * tree.cellSizeY);
}

std::string makePrimitiveCaption(int kind, int number)
{
    if (kind == ScenePrimitiveBase::kPlane)
        return "Plane " + std::to_string(number);
    if (kind == ScenePrimitiveBase::kCylinder)
        return "Cylinder " + std::to_string(number);
    return {};
}

std::int32_t nextPrimitiveNumber(const AnnotationList& list)
{
    std::vector<std::uint32_t> numbers;
    for (const auto& annotation : list)
        if (const auto* primitive = dynamic_cast<const ScenePrimitiveBase*>(annotation.get()))
            numbers.push_back(static_cast<std::uint32_t>(primitive->id));
    // As unsigned values the unset number -1 sorts after every real one.
    std::sort(numbers.begin(), numbers.end());
    std::uint32_t next = 0;
    // Walks the sorted numbers up to the first gap: 0, 1, 3 gives 2, and an empty list gives 0.
    // With 0, 0 the second 0 is below `next`, which is already 1, and raises the error.
    for (std::uint32_t number : numbers) {
        if (number == next)
            ++next;
        else if (number > next)
            break;
        else
            GS_RAISE_INTERNAL_ERROR_DETAIL("Primitive number used twice", __LINE__, std::to_string(number));
    }
    return static_cast<std::int32_t>(next);
}

std::shared_ptr<ScenePrimitiveBase> createScenePrimitiveAnnotation(AnnotationList& list, int kind,
                                                                   const TooN::Vector<3, double>& position)
{
    if (!isPrimitiveKind(kind))
        return nullptr;
    // Numbered before the append: a duplicate number throws with the list as
    // it was, instead of leaving an unnumbered primitive in it.
    const std::int32_t number = nextPrimitiveNumber(list);
    std::shared_ptr<ScenePrimitiveBase> primitive;
    if (kind == ScenePrimitiveBase::kPlane)
        primitive = std::make_shared<ScenePrimitivePlane>(number, position);
    else
        primitive = std::make_shared<ScenePrimitiveCylinder>(number, position);
    primitive->visible = true;
    list.push_back(primitive);
    return primitive;
}

std::shared_ptr<ScenePrimitiveBase> findPrimitiveAnnotation(const AnnotationList& list, int kind, int number)
{
    // An unnumbered primitive has id -1, so without this test a search for -1 could match it.
    if (number < 0)
        return nullptr;
    for (const auto& annotation : list) {
        // The cast gives null for annotations that are not primitives, and the next test skips
        // them.
        auto primitive = std::dynamic_pointer_cast<ScenePrimitiveBase>(annotation);
        if (primitive && isPrimitiveKind(primitive->kind()) && primitive->kind() == kind && primitive->id == number)
            return primitive;
    }
    return nullptr;
}
