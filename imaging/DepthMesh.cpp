/*
 * Turns a depth image into a triangle list in two passes, and separately fills an image with
 * offsets from a centre. The first pass writes inverse depth for the whole grid into a packed
 * buffer; the second walks the grid cells and compares values from that buffer, so it must run
 * after the first. Both public index overloads share one template, and only the 16-bit one checks
 * the grid size first.
 */
#include "imaging/DepthMesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "core/InternalError.h"
#include "imaging/Image.h"
#include "imaging/ImageRows.h"

namespace CVD {

namespace {

// Inverse depth per pixel, once, into packed rows; an invalid depth gives
// 10000, so triangles touching it fall out unless all their pixels are alike.
void fillInverseDepth(const SubImage<unsigned short>& depth, float* inverse)
{
    const ImageRef size = depth.size();
    for (int y = 0; y < size.y; ++y) {
        const unsigned short* from = rowOf(depth, y);
        float* to = inverse + static_cast<std::ptrdiff_t>(y) * size.x;
        for (int x = 0; x < size.x; ++x)
            to[x] = 1000.0f / (static_cast<float>(from[x]) + 0.1f);
    }
}

// Inverse depth makes the threshold more tolerant with distance: a 10 mm step from 1000 to 1010
// differs by about 0.0099, from 4000 to 4010 by only about 0.0006.
template <typename Index>
void appendTriangles(const SubImage<unsigned short>& depth, const float* inverse, float threshold,
                     std::vector<Index>& indices)
{
    const int width = depth.size().x;
    for (int y = 0; y + 1 < depth.size().y; ++y) {
        const unsigned short* depthRow = rowOf(depth, y);
        const float* upper = inverse + static_cast<std::ptrdiff_t>(y) * width;
        const float* lower = upper + width;
        for (int x = 0; x + 1 < width; ++x) {
            if (depthRow[x] == 0)
                continue;
            const float a = upper[x];
            const float b = upper[x + 1];
            const float c = lower[x];
            const float d = lower[x + 1];
            // In a grid 4 wide, cell (1, 2) gives i00 = 9, i10 = 10, i01 = 13 and i11 = 14.
            const auto i00 = static_cast<Index>(y * width + x);
            const auto i10 = static_cast<Index>(i00 + 1);
            const auto i01 = static_cast<Index>((y + 1) * width + x);
            const auto i11 = static_cast<Index>(i01 + 1);
            if (std::fabs(a - b) < threshold && std::fabs(a - c) < threshold)
                indices.insert(indices.end(), {i00, i01, i10});
            // Shares the edge i10-i01 with the first triangle and keeps the same winding. Each
            // triangle is tested alone, so a cell may give none, one or both.
            if (std::fabs(d - c) < threshold && std::fabs(d - b) < threshold)
                indices.insert(indices.end(), {i11, i10, i01});
        }
    }
}

template <typename Index>
void buildIndices(const SubImage<unsigned short>& depth, std::vector<Index>& indices, float threshold,
                  float* scratch)
{
    const ImageRef size = depth.size();
    const auto pixels = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    indices.clear();
    // An upper bound, as each cell adds at most 6 indices and there are fewer cells than pixels;
    // the inserts therefore never reallocate.
    if (indices.capacity() < 6 * pixels)
        indices.reserve(6 * pixels);
    if (pixels == 0)
        return;
    // Declared outside the branch because scratch may point into it until both passes are done.
    Image<float> temporary;
    if (scratch == nullptr) {
        temporary = Image<float>(size);
        scratch = temporary.data();
    }
    fillInverseDepth(depth, scratch);
    appendTriangles(depth, scratch, threshold, indices);
}


} // namespace

void buildDepthMeshIndices(const SubImage<unsigned short>& depth, std::vector<std::uint16_t>& indices,
                           float threshold, float* scratch)
{
    // Widened before multiplying so that the product cannot overflow int. A 256 x 256 grid still
    // passes, its last index being 65535.
    const std::int64_t vertices = static_cast<std::int64_t>(depth.size().x) * depth.size().y;
    if (vertices > kMaxVerticesOf16BitMesh)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Depth mesh has too many vertices for 16-bit indices:",
                                       depth_mesh_lines::kGridBeyond16BitIndices, std::to_string(vertices));
    buildIndices(depth, indices, threshold, scratch);
}

void buildDepthMeshIndices(const SubImage<unsigned short>& depth, std::vector<std::uint32_t>& indices,
                           float threshold, float* scratch)
{
    buildIndices(depth, indices, threshold, scratch);
}

void fillCentredCoordinates(SubImage<TooN::Vector<2, float>>& image, const TooN::Vector<2, float>& centre)
{
    for (int y = 0; y < image.size().y; ++y) {
        TooN::Vector<2, float>* to = rowOf(image, y);
        for (int x = 0; x < image.size().x; ++x) {
            to[x][0] = static_cast<float>(x) - centre[0];
            to[x][1] = static_cast<float>(y) - centre[1];
        }
    }
}

} // namespace CVD
