#!/usr/bin/env python3
"""Yardstick for `track-sequence --post-process`: the key frames' error
before and after the post-processing driver, beside a loop-closed pose graph
that Open3D builds on the same key frames.

1. Makes (once) a looped generated sequence with make-synthetic-sequence:
   600 frames of the studio with realistic noise, its closed path run 4
   times over (speed 4: four laps through the same poses), in the playback
   camera's streams (1280 x 720 colour beside 848 x 480 depth), as the
   program's playback camera scans it.
2. Runs track-sequence on it with --post-process, which writes the key
   frames' poses before (OUT.txt.keyframes-live) and after
   (OUT.txt.keyframes) post-processing.
3. Builds Open3D's peer on the frames that made the key frames: RGB-D
   odometry edges between consecutive key frames (each started from the
   tracker's relative pose), loop edges between key frames that the
   tracker saw near each other (within 0.6 m and 35 degrees, at least 3
   key frames apart) verified as Open3D's reconstruction pipeline verifies
   them (odometry succeeds and informs at least 30 % of the pixels; here of
   the source's pixels that carry depth and colour, since the registration
   leaves only about half of the depth grid inside the colour camera's view,
   and a share of the whole grid refused every loop), then
   global_optimization (Levenberg-Marquardt, loop edges uncertain). The
   peer gets the frames as Open3D's pipeline wants them: colour registered
   onto the depth grid through the cameras of intrinsics.txt (track-sequence
   registers the tracker's colour onto the depth grid too, with the
   program's registration table, but keeps the depth outside the colour
   camera's view).
4. Scores the three sets of key-frame poses against groundtruth.txt the same
   way: ATE, the RMS of the camera-centre differences after the closed-form
   rigid fit (no scale) of the estimate onto the ground truth, millimetres.

The target: optimised ATE at most half the live one and at most Open3D's.

Usage: python3 bench/open3d_loop_closure.py [--build build] [--work DIR]
       [--scene studio] [--frames 600] [--laps 4] [--seed 1]
       [--camera playback|vga] [--peer-level 1] [--reuse] [--pair-optima]
(--reuse scores the poses of an earlier run in DIR without tracking again;
--pair-optima also prints, for every pair of key frames, how far Open3D's
odometry started at the true relative pose ends from it: the error of the
peer's pair terms alone, to hold beside loop-solve-probe's pair optima;
--peer-level L gives the peer the resolution of the key frames' pyramid
level L, which is numbered from the depth camera's own size: level 1 is the
depth grid (the finest level the coarse solve aligns, and the default),
level L every 2^(L-1)-th pixel of every 2^(L-1)-th row.)"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import open3d as o3d

LOOP_DISTANCE = 0.6        # metres between the tracker's camera centres
LOOP_ANGLE = 35.0          # degrees between the viewing directions
LOOP_MIN_GAP = 3           # key frames apart at least
LOOP_MIN_INFORMED = 0.3    # share of the pixels Open3D's check asks for
DEPTH_MAX = 3.0            # metres, beyond the studio's far wall


def read_poses(path):
    """timestamp -> 4 x 4 camera to world, from a groundtruth.txt-form file."""
    poses = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            t, (tx, ty, tz, qx, qy, qz, qw) = float(fields[0]), map(float, fields[1:8])
            m = np.eye(4)
            m[:3, :3] = o3d.geometry.get_rotation_matrix_from_quaternion([qw, qx, qy, qz])
            m[:3, 3] = [tx, ty, tz]
            poses[t] = m
    return poses


def ordered(poses):
    return [poses[t] for t in sorted(poses)]


def read_index(folder, name):
    entries = []
    with open(os.path.join(folder, name), encoding="ascii") as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                entries.append((float(fields[0]), os.path.join(folder, fields[1])))
    return entries


def nearest(entries, t):
    return min(entries, key=lambda e: abs(e[0] - t))


def read_cameras(folder):
    """The depth camera (Open3D pinhole), the colour camera (fx, fy, cx, cy),
    depth to colour (4 x 4, metres) and the depth units per metre."""
    values = {}
    with open(os.path.join(folder, "intrinsics.txt"), encoding="ascii") as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                values[fields[0]] = [float(v) for v in fields[1:]]
    if any(v != 0.0 for v in values["depth"][6:] + values["colour"][6:]):
        raise SystemExit("open3d_loop_closure: the peer needs pinhole cameras (no lens distortion)")
    w, h, fx, fy, cx, cy = values["depth"][:6]
    tx, ty, tz, qx, qy, qz, qw = values["depth_to_colour"]
    depth_to_colour = np.eye(4)
    depth_to_colour[:3, :3] = o3d.geometry.get_rotation_matrix_from_quaternion([qw, qx, qy, qz])
    depth_to_colour[:3, 3] = [tx, ty, tz]
    return (o3d.camera.PinholeCameraIntrinsic(int(w), int(h), fx, fy, cx, cy), values["colour"][:6],
            depth_to_colour, values["depth_units_per_metre"][0])


def registered(colour, depth, depth_camera, colour_camera, depth_to_colour, units):
    """Colour and depth on the depth grid, as Open3D's RGB-D pipeline wants
    them: each depth pixel takes the colour its point projects to (nearest
    pixel); depth without colour (outside the colour camera's view) is
    dropped."""
    c, d = np.asarray(colour), np.asarray(depth).astype(np.float64) / units
    h, w = d.shape
    fx, fy = depth_camera.get_focal_length()
    cx, cy = depth_camera.get_principal_point()
    u, v = np.meshgrid(np.arange(w), np.arange(h))
    points = np.stack([(u - cx) / fx * d, (v - cy) / fy * d, d], axis=-1) @ depth_to_colour[:3, :3].T
    points += depth_to_colour[:3, 3]
    cw, ch, cfx, cfy, ccx, ccy = colour_camera
    z = np.where(points[..., 2] > 0.0, points[..., 2], np.inf)
    cu = np.rint(points[..., 0] / z * cfx + ccx).astype(np.int64)
    cv = np.rint(points[..., 1] / z * cfy + ccy).astype(np.int64)
    seen = (d > 0.0) & (cu >= 0) & (cu < int(cw)) & (cv >= 0) & (cv < int(ch))
    out = np.zeros((h, w, 3), dtype=np.uint8)
    out[seen] = c[cv[seen], cu[seen]]
    kept = np.where(seen, np.asarray(depth), 0).astype(np.uint16)
    return o3d.geometry.Image(out), o3d.geometry.Image(kept)


def ate_mm(estimate, truth):
    """RMS camera-centre error after the least-squares rigid fit (Horn)."""
    p = np.array([m[:3, 3] for m in estimate])
    q = np.array([m[:3, 3] for m in truth])
    pc, qc = p.mean(axis=0), q.mean(axis=0)
    u, _, vt = np.linalg.svd((p - pc).T @ (q - qc))
    d = np.diag([1.0, 1.0, np.sign(np.linalg.det(vt.T @ u.T))])
    r = vt.T @ d @ u.T
    residual = (r @ (p - pc).T).T + qc - q
    return 1000.0 * np.sqrt(np.mean(np.sum(residual * residual, axis=1)))


def make_sequence(build, folder, args):
    if os.path.exists(os.path.join(folder, "rgb.txt")):
        return
    print(f"open3d_loop_closure: making {folder}", file=sys.stderr)
    subprocess.run([os.path.join(build, "testsupport/synthetic/make-synthetic-sequence"), "--scene", args.scene,
                    "--frames", str(args.frames), "--speed", str(args.laps), "--seed", str(args.seed),
                    "--noise", "realistic", "--camera", args.camera, "--quiet", "--out", folder], check=True)


def track(build, folder, out):
    began = time.perf_counter()
    run = subprocess.run([os.path.join(build, "bench/track-sequence"), folder, out, "--post-process"],
                         check=True, stdout=subprocess.PIPE, text=True)
    print(run.stdout, end="")
    print(f"track-sequence --post-process: {time.perf_counter() - began:.1f} s in all")


def subsampled_camera(camera, step):
    """The pinhole camera of every step-th pixel of every step-th row."""
    fx, fy = camera.get_focal_length()
    cx, cy = camera.get_principal_point()
    return o3d.camera.PinholeCameraIntrinsic((camera.width + step - 1) // step, (camera.height + step - 1) // step,
                                             fx / step, fy / step, cx / step, cy / step)


def level_step(level):
    """Pixel spacing of the key frames' pyramid level `level`, in depth-grid
    pixels: the key frames number their levels from the camera's own size as
    level 1 (their level 0 is not built), so level 1 is the depth grid
    itself and each further level halves it."""
    if level < 1:
        raise ValueError(f"key-frame pyramid level {level}: the key frames' finest level is 1 (the depth grid)")
    return 2 ** (level - 1)


class KeyFrameImages:
    def __init__(self, folder, timestamps, level=1):
        self.intrinsic, colour_camera, depth_to_colour, units = read_cameras(folder)
        step = level_step(level)
        colour, depth = read_index(folder, "rgb.txt"), read_index(folder, "depth.txt")
        self.images = []
        self.pixels_with_data = []
        for t in timestamps:
            rgb, d = registered(o3d.io.read_image(nearest(colour, t)[1]), o3d.io.read_image(nearest(depth, t)[1]),
                                self.intrinsic, colour_camera, depth_to_colour, units)
            if step > 1:
                rgb = o3d.geometry.Image(np.ascontiguousarray(np.asarray(rgb)[::step, ::step]))
                d = o3d.geometry.Image(np.ascontiguousarray(np.asarray(d)[::step, ::step]))
            self.pixels_with_data.append(max(1, int(np.count_nonzero(np.asarray(d)))))
            self.images.append(o3d.geometry.RGBDImage.create_from_color_and_depth(
                rgb, d, depth_scale=units, depth_trunc=DEPTH_MAX, convert_rgb_to_intensity=True))
        if step > 1:
            self.intrinsic = subsampled_camera(self.intrinsic, step)

    def odometry(self, source, target, init):
        """Open3D's RGB-D odometry of key frame source onto target."""
        option = o3d.pipelines.odometry.OdometryOption()
        option.depth_max = DEPTH_MAX
        return o3d.pipelines.odometry.compute_rgbd_odometry(
            self.images[source], self.images[target], self.intrinsic, init,
            o3d.pipelines.odometry.RGBDOdometryJacobianFromHybridTerm(), option)


def relative_error(estimate, truth):
    """Camera-centre distance (mm) and turn (degrees) between two relative
    poses (source camera to target camera)."""
    distance = 1000.0 * np.linalg.norm(np.linalg.inv(estimate)[:3, 3] - np.linalg.inv(truth)[:3, 3])
    turn = estimate[:3, :3] @ truth[:3, :3].T
    return distance, np.degrees(np.arccos(np.clip((np.trace(turn) - 1.0) / 2.0, -1.0, 1.0)))


def print_pair_optima(images, truth):
    """Open3D's odometry of every pair, started at the true relative pose."""
    print("open3d pair optima (odometry from the true relative pose; later key frame's error):")
    for s in range(len(truth)):
        for t in range(s + 1, len(truth)):
            start = np.linalg.inv(truth[t]) @ truth[s]
            success, trans, _ = images.odometry(s, t, start)
            distance, turn = relative_error(trans, start)
            print(f"  {s}-{t}  {distance:6.3f} mm {turn:7.4f} deg{'' if success else '  (odometry failed)'}")


def seen_near(a, b):
    if np.linalg.norm(a[:3, 3] - b[:3, 3]) > LOOP_DISTANCE:
        return False
    cosine = np.clip(a[:3, 2] @ b[:3, 2], -1.0, 1.0)
    return np.degrees(np.arccos(cosine)) <= LOOP_ANGLE


def open3d_graph(images, live):
    """Odometry chain plus verified loop edges, optimised; camera-to-world poses."""
    reg = o3d.pipelines.registration
    graph = reg.PoseGraph()
    world_to_camera = np.eye(4)
    graph.nodes.append(reg.PoseGraphNode(np.linalg.inv(world_to_camera)))
    failed = 0
    for s in range(len(live) - 1):
        init = np.linalg.inv(live[s + 1]) @ live[s]
        success, trans, info = images.odometry(s, s + 1, init)
        if not success:
            failed += 1
            trans, info = init, np.eye(6)
        world_to_camera = trans @ world_to_camera
        graph.nodes.append(reg.PoseGraphNode(np.linalg.inv(world_to_camera)))
        graph.edges.append(reg.PoseGraphEdge(s, s + 1, trans, info, uncertain=False))
    candidates = verified = 0
    for s in range(len(live)):
        for t in range(s + LOOP_MIN_GAP, len(live)):
            if not seen_near(live[s], live[t]):
                continue
            candidates += 1
            success, trans, info = images.odometry(s, t, np.linalg.inv(live[t]) @ live[s])
            # info[5, 5] counts the correspondences the odometry used.
            if success and info[5, 5] / images.pixels_with_data[s] > LOOP_MIN_INFORMED:
                verified += 1
                graph.edges.append(reg.PoseGraphEdge(s, t, trans, info, uncertain=True))
    option = reg.GlobalOptimizationOption(max_correspondence_distance=0.03, edge_prune_threshold=0.25,
                                          preference_loop_closure=0.1, reference_node=0)
    reg.global_optimization(graph, reg.GlobalOptimizationLevenbergMarquardt(),
                            reg.GlobalOptimizationConvergenceCriteria(), option)
    print(f"open3d: {len(live) - 1} odometry edges ({failed} failed, tracker's pose kept), "
          f"{verified} of {candidates} loop candidates verified, {len(graph.edges)} edges after pruning")
    return [node.pose for node in graph.nodes]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "orbex-loop-closure"))
    parser.add_argument("--scene", default="studio")
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--laps", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--camera", default="playback", choices=("playback", "vga"))
    parser.add_argument("--peer-level", type=int, default=1, choices=range(1, 5))
    parser.add_argument("--reuse", action="store_true")
    parser.add_argument("--pair-optima", action="store_true")
    args = parser.parse_args()
    o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)

    name = f"{args.scene}-{args.camera}-f{args.frames}-x{args.laps}-s{args.seed}"
    folder, out = os.path.join(args.work, name), os.path.join(args.work, name + ".txt")
    os.makedirs(args.work, exist_ok=True)
    make_sequence(args.build, folder, args)
    if not args.reuse:
        track(args.build, folder, out)

    live_poses, optimised_poses = read_poses(out + ".keyframes-live"), read_poses(out + ".keyframes")
    timestamps = sorted(live_poses)
    if sorted(optimised_poses) != timestamps:
        raise SystemExit("open3d_loop_closure: the two key-frame files name different frames")
    truth_all = read_poses(os.path.join(folder, "groundtruth.txt"))
    truth = [truth_all[min(truth_all, key=lambda g, t=t: abs(g - t))] for t in timestamps]
    live, optimised = ordered(live_poses), ordered(optimised_poses)

    began = time.perf_counter()
    images = KeyFrameImages(folder, timestamps, args.peer_level)
    peer = open3d_graph(images, live)
    peer_seconds = time.perf_counter() - began
    if args.pair_optima:
        print_pair_optima(images, truth)

    live_ate, optimised_ate, peer_ate = ate_mm(live, truth), ate_mm(optimised, truth), ate_mm(peer, truth)
    print(f"key frames: {len(timestamps)}")
    print(f"ATE live       {live_ate:8.3f} mm")
    print(f"ATE optimised  {optimised_ate:8.3f} mm")
    print(f"ATE open3d     {peer_ate:8.3f} mm  (odometry, loops and solve: {peer_seconds:.1f} s; "
          f"{images.intrinsic.width} x {images.intrinsic.height} pixels)")
    half = optimised_ate <= 0.5 * live_ate
    beats = optimised_ate <= peer_ate
    print(f"target: optimised <= half of live: {'yes' if half else 'no'}; "
          f"optimised <= open3d: {'yes' if beats else 'no'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
