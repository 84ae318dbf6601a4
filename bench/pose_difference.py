#!/usr/bin/env python3
"""How far two runs' key-frame poses lie apart.

Reads two pose files of the same key frames, either both dumps of
post_processing_bench (ORBEX_POSE_DUMP: per line a world-to-camera
similarity, rotation row by row with the translation after each row, then
the scale, every number in C's hexadecimal form, millimetres) or both key-frame
lists of track-sequence --post-process (OUT.txt.keyframes: "timestamp tx ty
tz qx qy qz qw", camera to world, metres), and prints the largest distance
between a key frame's two camera centres (mm) and the largest angle between
its two rotations (rad), with the key frames they belong to.

The angle is taken from the relative rotation's axis part (the quaternion's
vector part, or the skew part of the relative matrix), not from its
cosine: the lists' rounded quaternions and the cosine's flatness near 0
would otherwise show angles of 1e-5 rad that are not there.

Usage: /usr/bin/python3 bench/pose_difference.py FIRST SECOND
Needs numpy.
"""

import argparse
import math
import sys

import numpy as np


def is_dump(path):
    with open(path, encoding="utf-8") as text:
        for line in text:
            if line.strip() and not line.startswith("#"):
                return len(line.split()) == 13
    return False


def dump_poses(path):
    """(camera centre in mm, world-to-camera rotation) per key frame."""
    poses = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            v = [float.fromhex(x) for x in line.split()]
            r = np.array([v[0:3], v[4:7], v[8:11]])
            t = np.array([v[3], v[7], v[11]])
            poses.append((-r.T @ t / v[12], ("matrix", r)))
    return poses


def list_poses(path):
    """(camera centre in mm, camera-to-world quaternion) per key frame."""
    poses = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            if line.strip() and not line.startswith("#"):
                v = [float(x) for x in line.split()]
                poses.append((1000.0 * np.array(v[1:4]), ("quaternion", np.array(v[4:8]))))
    return poses


def rotation_angle(a, b):
    kind, first = a
    _, second = b
    if kind == "matrix":
        m = first @ second.T
        axis = 0.5 * np.array([m[2, 1] - m[1, 2], m[0, 2] - m[2, 0], m[1, 0] - m[0, 1]])
        return math.asin(min(1.0, float(np.linalg.norm(axis))))
    # The vector part and the scalar part of conj(first) * second.
    x1, y1, z1, w1 = -first[0], -first[1], -first[2], first[3]
    x2, y2, z2, w2 = second
    vector = np.array([w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2, w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
                       w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2])
    scalar = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2
    return 2.0 * math.atan2(float(np.linalg.norm(vector)), abs(scalar))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("first")
    parser.add_argument("second")
    args = parser.parse_args()
    dumps = is_dump(args.first), is_dump(args.second)
    if dumps[0] != dumps[1]:
        sys.exit("pose_difference: the two files are not of one form (a dump and a key-frame list)")
    read = dump_poses if dumps[0] else list_poses
    first, second = read(args.first), read(args.second)
    if len(first) != len(second) or not first:
        sys.exit(f"pose_difference: {len(first)} and {len(second)} key frames")
    centres = [float(np.linalg.norm(a[0] - b[0])) for a, b in zip(first, second)]
    angles = [rotation_angle(a[1], b[1]) for a, b in zip(first, second)]
    worst_centre = max(range(len(centres)), key=centres.__getitem__)
    worst_angle = max(range(len(angles)), key=angles.__getitem__)
    print(f"{len(first)} key frames: camera centres at most {centres[worst_centre]:.3g} mm apart "
          f"(key frame {worst_centre}), rotations at most {angles[worst_angle]:.3g} rad "
          f"(key frame {worst_angle})")


if __name__ == "__main__":
    main()
