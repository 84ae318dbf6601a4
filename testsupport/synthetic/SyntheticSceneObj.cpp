/*
 * Turns a scene's boxes and cylinders into OBJ text, scaling metres to millimetres as each vertex
 * is written. The writer numbers vertices as they go out, and the shape functions use those
 * numbers to write faces after the corners they refer to. One writer must serve the whole scene,
 * because OBJ vertex numbers run on through the file.
 */
#include "testsupport/synthetic/SyntheticSceneObj.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <ostream>

namespace synthetic {
namespace {

class ObjSceneWriter {
public:
    explicit ObjSceneWriter(std::ostream& out) : out_(out) {}

    // The vertex's 1-based index.
    int vertex(double xMetres, double yMetres, double zMetres)
    {
        out_ << "v " << 1000.0 * xMetres << ' ' << 1000.0 * yMetres << ' ' << 1000.0 * zMetres << '\n';
        return ++vertices_;
    }
    void quad(int a, int b, int c, int d) { out_ << "f " << a << ' ' << b << ' ' << c << ' ' << d << '\n'; }
    int vertexCount() const { return vertices_; }

private:
    std::ostream& out_;
    int vertices_ = 0;
};

void writeBox(ObjSceneWriter& writer, const SyntheticScene::Box& box)
{
    // Bits 0, 1 and 2 of i choose max over min in x, y and z, so corner 5 (binary 101) lies at max
    // x, min y, max z.
    int corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = writer.vertex((i & 1) ? box.max[0] : box.min[0], (i & 2) ? box.max[1] : box.min[1],
                                  (i & 4) ? box.max[2] : box.min[2]);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces)
        writer.quad(corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]);
}

void writeCylinderMantle(ObjSceneWriter& writer, const SyntheticScene::Cylinder& cylinder, int segments)
{
    const int first = writer.vertexCount() + 1;
    for (int i = 0; i < segments; ++i) {
        const double a = 2.0 * M_PI * i / segments;
        const double x = cylinder.x + cylinder.radius * std::cos(a);
        const double y = cylinder.y + cylinder.radius * std::sin(a);
        writer.vertex(x, y, cylinder.zMin);
        writer.vertex(x, y, cylinder.zMax);
    }
    // Column i has its lower vertex at first + 2i and its upper one right after; the modulo joins
    // the last column to the first. With first = 1 and 4 segments, i = 3 gives a = 7 and b = 1.
    for (int i = 0; i < segments; ++i) {
        const int a = first + 2 * i;
        const int b = first + 2 * ((i + 1) % segments);
        writer.quad(a, b, b + 1, a + 1);
    }
}

} // namespace

void writeSceneAsObj(const SyntheticScene& scene, std::ostream& out, int cylinderSegments)
{
    out.imbue(std::locale::classic());
    out.precision(10);
    out << "# ModelUnit: millimeter\n";
    ObjSceneWriter writer(out);
    for (const SyntheticScene::Box& box : scene.boxes())
        writeBox(writer, box);
    for (const SyntheticScene::Cylinder& cylinder : scene.cylinders())
        writeCylinderMantle(writer, cylinder, cylinderSegments);
}

bool writeSceneAsObjFile(const SyntheticScene& scene, const std::string& path, int cylinderSegments)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    writeSceneAsObj(scene, out, cylinderSegments);
    // Flushing before the test lets a failed write of buffered data, as on a full disk, show in
    // the result.
    out.flush();
    return bool(out);
}

} // namespace synthetic
