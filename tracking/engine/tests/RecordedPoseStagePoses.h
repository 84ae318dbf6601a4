#pragma once

// The poses (world to camera: rotation row by row, translation in mm) that
// the pose stage gave the six key frames of the displaced, exposed room of
// DenseCoarseSolve.PoseStageKeepsTheRecordedPoses when B's system of every
// pair was built from B's own rows, every number exact. The test prints the
// poses of a run in this form when they differ.

namespace recorded_pose_stage {

struct RecordedPose {
    double rotation[9];
    double translation[3];
};

inline constexpr RecordedPose kDisplacedRoomPoses[] = {
    {{-0x1.4a9e935cf1dedp-2, -0x1.e469a5637f04p-1, -0x1.9619d5d9ac411p-6,
      -0x1.e170349c274d3p-4, 0x1.0e9f32166cb13p-4, -0x1.fb530ddea5679p-1,
      0x1.e0d3d76a30e97p-1, -0x1.449df00ca8e0bp-2, -0x1.0f6fcf747ef4cp-3},
     {0x1.e6b843e67ed31p+4, 0x1.3e79b169e5a6fp+10, 0x1.d16f140d312bp+9}},
    {{-0x1.6990fba5b7ffp-2, -0x1.dee96661d28e9p-1, -0x1.47eb91ca6359p-6,
      -0x1.a86e7184e74cap-4, 0x1.ee75561b6b12p-5, -0x1.fc4e260a12cb7p-1,
      0x1.dc13047079292p-1, -0x1.64d55dff89837p-2, -0x1.e44c06ec1c3c6p-4},
     {-0x1.227c5c455daaap+2, 0x1.3c4d9837b8a56p+10, 0x1.e085098966925p+9}},
    {{-0x1.7c98ec86fb5fep-2, -0x1.db41bad7bbc59p-1, -0x1.f59a7bf3617b5p-7,
      -0x1.7b32951cef59bp-4, 0x1.b5fe128087991p-5, -0x1.fd10d2cc193b8p-1,
      0x1.d8f3bc49dbed2p-1, -0x1.78f7093519407p-2, -0x1.b16174834b2b7p-4},
     {-0x1.f287d29ecd323p+4, 0x1.3a271f2aa60d5p+10, 0x1.f274d65da20fdp+9}},
    {{-0x1.86884378c4951p-2, -0x1.d946de94187dep-1, -0x1.3aaa18924c421p-7,
      -0x1.5caac668cebc3p-4, 0x1.7469edf4b34dp-5, -0x1.fd9c40ca3b847p-1,
      0x1.d74a9bedd5e25p-1, -0x1.83df5d724a08p-2, -0x1.894ffa95ece5ap-4},
     {-0x1.943159774b606p+5, 0x1.3820802ac8208p+10, 0x1.02b1571f3546bp+10}},
    {{-0x1.8b0918fce51e2p-2, -0x1.d85de724920ecp-1, -0x1.25e8a6d36e6cbp-10,
      -0x1.52a476e5a7d04p-4, 0x1.251e35c169f3ap-5, -0x1.fdeb0c605bd48p-1,
      0x1.d67776e663e6ap-1, -0x1.895598f1140f6p-2, -0x1.70f7ba506a273p-4},
     {-0x1.035d0cf0e9eccp+6, 0x1.368ee408c5b0ep+10, 0x1.0beed6b58d051p+10}},
    {{-0x1.8d2d3addddc5ep-2, -0x1.d7e27c85a27eep-1, 0x1.67237679d11dbp-7,
      -0x1.5d42c9704ad98p-4, 0x1.89dd4bcd7e512p-6, -0x1.fdfc9ddd3764dp-1,
      0x1.d5e4f304abf13p-1, -0x1.8c926a43a436ep-2, -0x1.68168c0b64ae3p-4},
     {-0x1.3256a4765d48cp+6, 0x1.35811ee445e3fp+10, 0x1.13a941fbfb8dcp+10}},
};

} // namespace recorded_pose_stage
