/*
 * Checks how a depth frame is cut into stripes of vertex and index buffers, and how fusion weights
 * and discontinuity masks follow the same cut. The stripes exist so that 16-bit indices can
 * address their vertices; neighbours share one row so that no gap opens between them. The tests
 * upload an image through the recording transfer object, then compare its public names and counts
 * with sizes read back from GL. Weights and masks depend on the mesh, so depth is uploaded first.
 */
#include <GL/glew.h>

#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/transfer/tests/TransferTestSupport.h"
#include "imaging/Image.h"

namespace {

using transfertest::RecordingTransfer;
using CVD::Image;
using CVD::ImageRef;
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

class DepthMesh : public transfertest::RecordingTransferGl {
protected:
    // Slots without a buffer hold kNoName, so counting the other names gives the number of
    // stripes.
    int stripesInUse() const
    {
        int count = 0;
        for (unsigned int name : transfer_->mCdepthVboNum)
            count += name != kNoName;
        return count;
    }
    static GLint elementBufferSize(unsigned int buffer)
    {
        GLint size = 0;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return size;
    }
};

TEST_F(DepthMesh, AVgaFrameIsFiveStripesSharingOneRowWithSixteenBitIndices)
{
    Image<unsigned short> depth(ImageRef(640, 480));
    // Each pixel stores its own row number, so a value read back from a buffer tells which image
    // row it came from.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            depth[ImageRef(x, y)] = static_cast<unsigned short>(y);
    transfer_->setCframeDepthVbos(depth, 1);
    EXPECT_EQ(transfer_->mCdepthVboFlag, 1);
    ASSERT_EQ(stripesInUse(), 5);
    for (int k = 0; k < 5; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // 480 rows in 5 stripes make 96 rows of cells each, with 639 cells per row and 6 indices
        // per cell: 6 x 639 x 96 = 368064. The last stripe has no row below it to share, so it has
        // 95 rows of cells and 364230 indices.
        const int expectedIndices = k < 4 ? 368064 : 364230;
        EXPECT_EQ(transfer_->mCdepthIndexCounts[slot], expectedIndices) << k;
        EXPECT_EQ(transfer_->mCdepthIndexTypes[slot], static_cast<unsigned int>(GL_UNSIGNED_SHORT));
        EXPECT_EQ(elementBufferSize(transfer_->mCdepthIndicesVboNum[slot]), expectedIndices * 2) << k;
        // Vertices are two bytes each: 97 rows of 640 make 62080 with the shared row, and 96 rows
        // make 61440 in the last stripe.
        EXPECT_EQ(bufferSize(transfer_->mCdepthVboNum[slot]), (k < 4 ? 62080 : 61440) * 2) << k;
    }
    // Stripe 1 starts at row 96; its last row is row 192, stripe 2's first.
    std::vector<unsigned short> rows(640 * 97);
    glBindBuffer(GL_ARRAY_BUFFER, transfer_->mCdepthVboNum[1]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(rows.size() * 2), rows.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(rows.front(), 96);
    EXPECT_EQ(rows.back(), 192);
    // The first cell of a stripe: (0, w, 1) and (w + 1, 1, w).
    std::vector<unsigned short> firstCell(6);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, transfer_->mCdepthIndicesVboNum[0]);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 12, firstCell.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(firstCell, (std::vector<unsigned short>{0, 640, 1, 641, 1, 640}));
}

TEST_F(DepthMesh, StripeCountFollowsTheVertexLimit)
{
    struct Case {
        ImageRef size;
        int stripes;
    };
    // The cases sit at the limit: 255 x 257 is exactly 65535 vertices and fits one stripe, while
    // 256 x 256 is one more and needs two. 1572840 is 24 x 65535, the largest one-column frame
    // that the next test does not see refused.
    for (const Case& c : {Case{ImageRef(255, 257), 1}, Case{ImageRef(256, 256), 2}, Case{ImageRef(1280, 720), 15},
                          Case{ImageRef(1, 1572840), 24}}) {
        EXPECT_EQ(depthMeshStripeCount(c.size, 65535), c.stripes) << c.size.x << "x" << c.size.y;
    }
    RecordingTransfer single(shaders_);
    single.setCframeDepthVbos(Image<unsigned short>(ImageRef(255, 257), 1), 1);
    EXPECT_EQ(single.mCdepthVboNum[1], kNoName);
    EXPECT_EQ(bufferSize(single.mCdepthVboNum[0]), 255 * 257 * 2);  // no overlap row
    EXPECT_EQ(single.mCdepthIndexCounts[0], 6 * 254 * 256);

    RecordingTransfer two(shaders_);
    two.setCframeDepthVbos(Image<unsigned short>(ImageRef(256, 256), 1), 1);
    EXPECT_NE(two.mCdepthVboNum[1], kNoName);
    EXPECT_EQ(two.mCdepthVboNum[2], kNoName);
}

TEST_F(DepthMesh, TooManyPixelsOrNoneAreRefusedAndKeepWhatWasUploaded)
{
    EXPECT_THROW(transfer_->setCframeDepthVbos(Image<unsigned short>(ImageRef(1, 1572841), 1), 1),
                 GSInternalException);
    EXPECT_THROW(transfer_->setCframeDepthVbos(Image<unsigned short>(), 1), GSInternalException);
    // Neither refused call may leave a buffer name behind.
    EXPECT_EQ(transfer_->mCdepthVboNum[0], kNoName);
}

TEST_F(DepthMesh, ANewFrameSizeRebuildsTheMeshAndItsIndices)
{
    transfer_->setCframeDepthVbos(Image<unsigned short>(ImageRef(640, 480), 1), 1);
    // The second upload is smaller, so the stripes left over from the five of the first have to be
    // given up, not just ignored.
    transfer_->setCframeDepthVbos(Image<unsigned short>(ImageRef(320, 240), 1), 1);
    EXPECT_EQ(stripesInUse(), 2);
    // 120 rows per stripe, 121 with the overlap row.
    EXPECT_EQ(transfer_->mCdepthIndexCounts[0], 6 * 319 * 120);
    // The last stripe has 120 rows of vertices and therefore 119 rows of cells.
    EXPECT_EQ(transfer_->mCdepthIndexCounts[1], 6 * 319 * 119);
    EXPECT_EQ(transfer_->mCdepthIndexCounts[2], 0);
    EXPECT_EQ(bufferSize(transfer_->mCdepthVboNum[0]), 320 * 121 * 2);
}

TEST_F(DepthMesh, WeightsAndMasksPairWithTheDepthMesh)
{
    transfer_->setCframeDepthVbos(Image<unsigned short>(ImageRef(320, 240), 1), 1);
    transfer_->setFusionWeights(Image<unsigned char>());  // empty: nothing to do
    EXPECT_EQ(transfer_->mFusionWeightsTexture, kNoName);
    // The mesh is 320 x 240, and weights of another size could not be paired with its vertices one
    // by one.
    EXPECT_THROW(transfer_->setFusionWeights(Image<unsigned char>(ImageRef(640, 480), 9)), GSInternalException);

    transfer_->setFusionWeights(Image<unsigned char>(ImageRef(320, 240), 9));
    // Weights take one byte per vertex and repeat the shared row, as the depth does: 121 rows in
    // the first stripe, 120 in the last.
    EXPECT_EQ(bufferSize(transfer_->mFusionWeightsVbos[0]), 320 * 121);
    EXPECT_EQ(bufferSize(transfer_->mFusionWeightsVbos[1]), 320 * 120);
    EXPECT_NE(transfer_->mFusionWeightsTexture, kNoName);

    transfer_->mDiscontinuityMask = Image<unsigned char>(ImageRef(320, 240), 3);
    // The upload goes to the set selected here, and set 0 has to stay empty.
    transfer_->mDiscontinuitySet = 1;
    transfer_->setDiscontinuityMask();
    EXPECT_EQ(transfer_->mDiscontinuityMaskVboNum[0][0], kNoName);
    EXPECT_EQ(bufferSize(transfer_->mDiscontinuityMaskVboNum[1][0]), 320 * 121);
    EXPECT_NE(transfer_->mDiscontinuityMaskTexture[1], kNoName);
    EXPECT_EQ(transfer_->mDiscontinuityMaskTexture[0], kNoName);

    transfer_->mDiscontinuityMask = Image<unsigned char>(ImageRef(160, 120), 3);
    EXPECT_THROW(transfer_->setDiscontinuityMask(), GSInternalException);
}

TEST(GridTriangleIndices, TwoTrianglesPerCellAndNoneForADegenerateGrid)
{
    std::vector<std::uint32_t> indices;
    // The third argument is the index step from one row to the next. With 5 instead of the width
    // 3, the second row starts at index 5, which lets a grid cover part of a wider one.
    makeGridTriangleIndices(3, 2, 5, indices);
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 5, 1, 6, 1, 5, 1, 6, 2, 7, 2, 6}));
    // A single column or a single row has no cells. The vector still holds the earlier result, so
    // this also shows that it gets cleared.
    makeGridTriangleIndices(1, 5, 1, indices);
    EXPECT_TRUE(indices.empty());
    makeGridTriangleIndices(5, 1, 5, indices);
    EXPECT_TRUE(indices.empty());
}

} // namespace
