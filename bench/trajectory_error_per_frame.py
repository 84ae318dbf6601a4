#!/usr/bin/env python3
"""Where a tracked trajectory's error lies, frame by frame.

Reads a sequence's groundtruth.txt and a trajectory written by
track-sequence (both "timestamp tx ty tz qx qy qz qw", camera to world,
metres; the frames are matched by timestamp) and, when it exists, the
trajectory's ".status" file ("timestamp status mode"; status 1 good,
2 degraded, 0 lost). Prints

- the ATE as track-sequence computes it (closed-form rigid fit of the camera
  centres, no scale), with its RMS along each world axis;
- the scale that a similarity fit would add and the ATE left after it: a
  scale far from 1 means translations come out too long or too short, not
  merely noisy;
- with --frames, one line per frame: its status; its error after the rigid
  fit along the world axes; its error measured from the first frame, in
  the axes of its own camera (right, down, forward), with the rotation
  error in milliradians about the same axes; and the error of the step
  from the previous frame in the previous camera's axes. A drift along the
  camera's forward axis, a jump in a single step, and whether jumps line
  up with degraded frames or key frames (track-sequence's key-frame list)
  can be read off directly.

Usage: /usr/bin/python3 bench/trajectory_error_per_frame.py GROUNDTRUTH
       TRAJECTORY [--frames] [--first N] [--last N]
(--first/--last restrict the fits and the listing to a range of frames.)
Needs numpy.
"""

import argparse
import os
import sys

import numpy as np


def read_rows(path):
    rows = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            if line.strip() and not line.startswith("#"):
                rows.append([float(v) for v in line.split()])
    return np.array(rows)


def pose_matrix(row):
    x, y, z, w = row[4:8]
    m = np.eye(4)
    m[:3, :3] = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                 [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                 [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    m[:3, 3] = row[1:4]
    return m


def rotation_vector(r):
    angle = np.arccos(np.clip((np.trace(r) - 1.0) / 2.0, -1.0, 1.0))
    if angle < 1e-12:
        return np.zeros(3)
    return angle / (2.0 * np.sin(angle)) * np.array([r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1]])


def similarity_fit(estimate, truth, with_scale):
    """Rotation, translation and scale that carry the estimated centres onto
    the true ones in the least-squares sense (reflection guarded)."""
    me, mt = estimate.mean(0), truth.mean(0)
    x, y = estimate - me, truth - mt
    u, s, vt = np.linalg.svd(y.T @ x / len(x))
    d = np.eye(3)
    d[2, 2] = np.sign(np.linalg.det(u @ vt))
    r = u @ d @ vt
    scale = np.trace(np.diag(s) @ d) / ((x ** 2).sum() / len(x)) if with_scale else 1.0
    return r, scale, mt - scale * r @ me


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("groundtruth")
    parser.add_argument("trajectory")
    parser.add_argument("--frames", action="store_true", help="one line per frame")
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--last", type=int, default=-1)
    args = parser.parse_args()

    truth_rows = read_rows(args.groundtruth)
    estimate_rows = read_rows(args.trajectory)
    by_time = {round(t, 6): i for i, t in enumerate(truth_rows[:, 0])}
    missing = [t for t in estimate_rows[:, 0] if round(t, 6) not in by_time]
    if missing:
        sys.exit(f"no ground truth for {len(missing)} frames (first at {missing[0]})")
    last = len(estimate_rows) - 1 if args.last < 0 else min(args.last, len(estimate_rows) - 1)
    frames = range(args.first, last + 1)
    truth = [pose_matrix(truth_rows[by_time[round(estimate_rows[i, 0], 6)]]) for i in frames]
    estimate = [pose_matrix(estimate_rows[i]) for i in frames]
    status_path = args.trajectory + ".status"
    status = read_rows(status_path)[:, 1].astype(int) if os.path.exists(status_path) else None

    centres_truth = np.array([m[:3, 3] for m in truth])
    centres_estimate = np.array([m[:3, 3] for m in estimate])
    r, _, t = similarity_fit(centres_estimate, centres_truth, False)
    world_error = ((r @ centres_estimate.T).T + t - centres_truth) * 1000.0
    per_axis = np.sqrt((world_error ** 2).mean(0))
    print(f"frames {args.first}-{last}: ATE RMS {np.sqrt((world_error ** 2).sum(1).mean()):.3f} mm, "
          f"max {np.sqrt((world_error ** 2).sum(1)).max():.3f} mm; "
          f"RMS along world x {per_axis[0]:.3f}, y {per_axis[1]:.3f}, z {per_axis[2]:.3f} mm")
    rs, scale, ts = similarity_fit(centres_estimate, centres_truth, True)
    scaled_error = (scale * (rs @ centres_estimate.T).T + ts - centres_truth) * 1000.0
    print(f"similarity fit: scale {scale:.5f} (estimate {100.0 * (1.0 / scale - 1.0):+.2f} % long), "
          f"ATE RMS left {np.sqrt((scaled_error ** 2).sum(1).mean()):.3f} mm")
    if not args.frames:
        return

    print("frame status | world error x y z (mm) | error from the first frame, own camera axes: "
          "right down forward (mm), rotation (mrad) | step error, previous camera axes (mm)")
    first_truth, first_estimate = np.linalg.inv(truth[0]), np.linalg.inv(estimate[0])
    for k, i in enumerate(frames):
        truth_from_first = first_truth @ truth[k]
        estimate_from_first = first_estimate @ estimate[k]
        offset = truth_from_first[:3, :3].T @ (estimate_from_first[:3, 3] - truth_from_first[:3, 3]) * 1000.0
        turn = rotation_vector((np.linalg.inv(truth_from_first) @ estimate_from_first)[:3, :3]) * 1000.0
        step = np.zeros(3)
        if k > 0:
            true_step = np.linalg.inv(truth[k - 1]) @ truth[k]
            estimated_step = np.linalg.inv(estimate[k - 1]) @ estimate[k]
            step = (estimated_step[:3, 3] - true_step[:3, 3]) * 1000.0
        state = status[i] if status is not None and i < len(status) else -1
        print(f"{i:5d} {state:2d} | {world_error[k, 0]:7.2f} {world_error[k, 1]:7.2f} {world_error[k, 2]:7.2f} | "
              f"{offset[0]:7.2f} {offset[1]:7.2f} {offset[2]:7.2f}, {turn[0]:6.2f} {turn[1]:6.2f} {turn[2]:6.2f} | "
              f"{step[0]:6.2f} {step[1]:6.2f} {step[2]:6.2f}")


if __name__ == "__main__":
    main()
