#!/usr/bin/env python3
"""Yardstick for primitive_detection_bench: times Open3D's RANSAC plane
segmentation on the points the wall detection samples (float triples in mm,
written by the benchmark when ORBEX_PRIMITIVE_POINTS names a file).
Usage: taskset -c 0,1 python3 bench/open3d_segment_plane.py points.f32"""
import sys
import time

import numpy as np
import open3d as o3d

points = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 3).astype(np.float64)
cloud = o3d.geometry.PointCloud()
cloud.points = o3d.utility.Vector3dVector(points)
o3d.utility.random.seed(1337)
best = None
for _ in range(5):
    start = time.perf_counter()
    # 10 mm: the distance up to which the refit gives a sample full weight.
    model, inliers = cloud.segment_plane(distance_threshold=10.0, ransac_n=3, num_iterations=1000)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
a, b, c, d = model
print(f"open3d segment_plane: {len(points)} points, {len(inliers)} inliers, "
      f"normal ({a:.4f}, {b:.4f}, {c:.4f}), {best * 1000:.1f} ms")
