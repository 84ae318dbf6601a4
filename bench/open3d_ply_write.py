#!/usr/bin/env python3
"""Yardstick for point_cloud_export_bench: times Open3D's binary PLY writer on
10 million coloured points laid out like the benchmark's scene.
Run pinned like the benchmark: taskset -c 0,1 python3 bench/open3d_ply_write.py"""
import os
import tempfile
import time

import numpy as np
import open3d as o3d

N = 10_000_000
xs = np.tile(np.arange(800), 500 * 25).astype(np.float64)
ys = np.tile(np.repeat(np.arange(500), 800), 25).astype(np.float64)
depth = 1500.0 + np.floor(xs / 40.0)
points = np.stack([(xs - 399.5) / 600.0 * depth, (ys - 249.5) / 600.0 * depth, depth], axis=1)
colours = np.stack([(xs % 256) / 255.0, (ys % 256) / 255.0, np.zeros(N)], axis=1)

cloud = o3d.geometry.PointCloud()
cloud.points = o3d.utility.Vector3dVector(points)
cloud.colors = o3d.utility.Vector3dVector(colours)
path = os.path.join(tempfile.gettempdir(), "open3d_bench.ply")
best = None
for _ in range(2):
    start = time.perf_counter()
    o3d.io.write_point_cloud(path, cloud, write_ascii=False)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
os.remove(path)
print(f"open3d binary PLY: {best * 1000:.0f} ms, {N / best / 1e6:.2f} M points/s")
