#!/usr/bin/env python3
"""Yardstick for track-sequence: Open3D's frame-to-frame RGB-D odometry
(hybrid term) over a sequence's frames, each pair started from the previous
pair's motion, chained into a trajectory written as track-sequence writes its
own ("timestamp tx ty tz qx qy qz qw", camera to world, metres), so that
bench/trajectory_error_per_frame.py scores both alike. With
--program-frames the images are halved first (every second pixel, where
track-sequence's --program-frames hands the tracker 320 x 240 frames made
as the capture path makes them).

Usage: /usr/bin/python3 bench/open3d_odometry.py SEQUENCE_DIR OUT.txt [--program-frames]
Needs open3d and numpy."""

import argparse
import os

import numpy as np
import open3d as o3d


def read_intrinsics(folder):
    values = {}
    with open(os.path.join(folder, "intrinsics.txt"), encoding="ascii") as f:
        for line in f:
            parts = line.split()
            if not parts or parts[0].startswith("#"):
                continue
            values[parts[0]] = parts[1:]
    d = [float(v) for v in values["depth"]]
    scale = float(values.get("depth_units_per_metre", ["1000"])[0])
    return int(d[0]), int(d[1]), d[2], d[3], d[4], d[5], scale


def read_list(path):
    with open(path, encoding="ascii") as f:
        return [line.split() for line in f if line.split() and not line.startswith("#")]


# The frames as (timestamp, colour, depth): from associations.txt, or else
# rgb.txt and depth.txt line by line (the generator's sequences).
def read_associations(folder):
    associations = os.path.join(folder, "associations.txt")
    if os.path.exists(associations):
        return [(p[0], p[1], p[3]) for p in read_list(associations) if len(p) >= 4]
    colour = read_list(os.path.join(folder, "rgb.txt"))
    depth = read_list(os.path.join(folder, "depth.txt"))
    return [(c[0], c[1], d[1]) for c, d in zip(colour, depth)]


def quaternion(r):
    w = np.sqrt(max(0.0, 1.0 + r[0, 0] + r[1, 1] + r[2, 2])) / 2.0
    x = np.sqrt(max(0.0, 1.0 + r[0, 0] - r[1, 1] - r[2, 2])) / 2.0
    y = np.sqrt(max(0.0, 1.0 - r[0, 0] + r[1, 1] - r[2, 2])) / 2.0
    z = np.sqrt(max(0.0, 1.0 - r[0, 0] - r[1, 1] + r[2, 2])) / 2.0
    x = np.copysign(x, r[2, 1] - r[1, 2])
    y = np.copysign(y, r[0, 2] - r[2, 0])
    z = np.copysign(z, r[1, 0] - r[0, 1])
    return x, y, z, w


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sequence")
    parser.add_argument("out")
    parser.add_argument("--program-frames", action="store_true")
    args = parser.parse_args()
    width, height, fx, fy, cx, cy, scale = read_intrinsics(args.sequence)
    factor = 2 if args.program_frames else 1
    # Halved by taking every second pixel: pixel i of the half image is pixel
    # 2 i of the whole one.
    intrinsic = o3d.camera.PinholeCameraIntrinsic(width // factor, height // factor, fx / factor, fy / factor,
                                                  cx / factor, cy / factor)

    def image(stamp, rgb, depth):
        colour = o3d.io.read_image(os.path.join(args.sequence, rgb))
        d = o3d.io.read_image(os.path.join(args.sequence, depth))
        if factor != 1:
            c = np.asarray(colour)[::factor, ::factor].copy()
            dd = np.asarray(d)[::factor, ::factor].copy()
            colour, d = o3d.geometry.Image(c), o3d.geometry.Image(dd)
        return o3d.geometry.RGBDImage.create_from_color_and_depth(colour, d, depth_scale=scale, depth_trunc=4.0,
                                                                  convert_rgb_to_intensity=True)

    frames = read_associations(args.sequence)
    option = o3d.pipelines.odometry.OdometryOption()
    pose = np.eye(4)
    motion = np.eye(4)
    previous = image(*frames[0])
    with open(args.out, "w", encoding="ascii") as out:
        out.write("# timestamp tx ty tz qx qy qz qw (camera to world, metres)\n")
        for k, frame in enumerate(frames):
            if k > 0:
                current = image(*frame)
                ok, step, _ = o3d.pipelines.odometry.compute_rgbd_odometry(
                    current, previous, intrinsic, motion, o3d.pipelines.odometry.RGBDOdometryJacobianFromHybridTerm(),
                    option)
                if ok:
                    motion = step
                pose = pose @ motion
                previous = current
            q = quaternion(pose[:3, :3])
            t = pose[:3, 3]
            out.write(f"{frame[0]} {t[0]:.9f} {t[1]:.9f} {t[2]:.9f} {q[0]:.9f} {q[1]:.9f} {q[2]:.9f} {q[3]:.9f}\n")


if __name__ == "__main__":
    main()
