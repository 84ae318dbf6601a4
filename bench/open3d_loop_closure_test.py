#!/usr/bin/env python3
"""Checks of the loop yardstick (open3d_loop_closure.py) that decide whether
its peer is compared fairly: the resolution the peer aligns at must be that
of the key frames' pyramid level it is asked for. The key frames number their
levels from the depth camera's own size (level 1), so level 1 must give the
peer the whole depth grid, not half of it.

Run: /usr/bin/python3 bench/open3d_loop_closure_test.py (needs Open3D)."""
import os
import sys
import tempfile
import unittest

import numpy as np
import open3d as o3d

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import open3d_loop_closure as yardstick  # noqa: E402

DEPTH_SIZE = (16, 12)   # width, height of the depth grid


def write_one_frame_sequence(folder):
    """A one-frame sequence folder: a slanted plane 1 m away with a grey
    ramp, colour and depth cameras alike and coincident."""
    w, h = DEPTH_SIZE
    os.makedirs(os.path.join(folder, "rgb"))
    os.makedirs(os.path.join(folder, "depth"))
    with open(os.path.join(folder, "intrinsics.txt"), "w", encoding="ascii") as f:
        f.write(f"colour {w} {h} 20 20 {(w - 1) / 2} {(h - 1) / 2} 0 0 0 0 0\n")
        f.write(f"depth {w} {h} 20 20 {(w - 1) / 2} {(h - 1) / 2} 0 0 0 0 0\n")
        f.write("depth_units_per_metre 1000\n")
        f.write("depth_to_colour 0 0 0 0 0 0 1\n")
    for name in ("rgb", "depth"):
        with open(os.path.join(folder, name + ".txt"), "w", encoding="ascii") as f:
            f.write(f"0 {name}/000000.png\n")
    u, v = np.meshgrid(np.arange(w), np.arange(h))
    depth = (1000 + 5 * u + 3 * v).astype(np.uint16)
    grey = (10 * u + 5 * v).astype(np.uint8)
    o3d.io.write_image(os.path.join(folder, "depth/000000.png"), o3d.geometry.Image(depth))
    o3d.io.write_image(os.path.join(folder, "rgb/000000.png"),
                       o3d.geometry.Image(np.ascontiguousarray(np.stack([grey] * 3, axis=-1))))


class PeerResolution(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.work.name, "sequence")
        write_one_frame_sequence(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_levels_follow_the_key_frames_numbering(self):
        w, h = DEPTH_SIZE
        fx = 20.0
        for level, (width, height, focal) in {1: (w, h, fx), 2: (w // 2, h // 2, fx / 2),
                                              3: (w // 4, h // 4, fx / 4)}.items():
            with self.subTest(level=level):
                images = yardstick.KeyFrameImages(self.folder, [0.0], level)
                self.assertEqual((images.intrinsic.width, images.intrinsic.height), (width, height))
                self.assertAlmostEqual(images.intrinsic.get_focal_length()[0], focal)
                depth = np.asarray(images.images[0].depth)
                self.assertEqual(depth.shape, (height, width))
                # Every pixel of the plane keeps its depth (metres).
                self.assertTrue(np.all(depth > 0.99))

    def test_the_default_peer_aligns_at_the_solves_finest_level(self):
        images = yardstick.KeyFrameImages(self.folder, [0.0])
        self.assertEqual((images.intrinsic.width, images.intrinsic.height), DEPTH_SIZE)

    def test_a_level_finer_than_the_depth_grid_is_refused(self):
        with self.assertRaises(ValueError):
            yardstick.KeyFrameImages(self.folder, [0.0], 0)


if __name__ == "__main__":
    unittest.main()
