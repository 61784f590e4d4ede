#!/usr/bin/env python3
"""What rendering through Slurm costs, on a private three-node cluster on this machine.

Drives the real binary in a tmux pane, as the journeys do, and times a TRACE from the click
on TRACE to the panel's "Trace N Complete.":

  * one and five small scenes (320 x 200, +q9 +a0.3) through the local TRACE and through
    --slurm: what the cluster adds to a job (submission, scheduling, the view's looks at
    Slurm, once a second) and to a scene; the local TRACE runs the five one after another,
    the cluster side by side;
  * one slow scene (640 x 480, an area light over 400 reflecting spheres) locally and at
    1, 2, 4 and 8 strips on the cluster.

Each figure is the median of RUNS rounds (default 3). On one machine the cluster cannot beat
a local TRACE: the local POV-Ray takes every core with its own threads, while each task gets
the CPUs Slurm gives it (1 here), and the three nodes share this machine's cores.

Usage: bench/slurm_bench.py [path/to/quillard]   (default: the release build)
"""
import os
import shutil
import statistics
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)
if len(sys.argv) > 1:
    os.environ["QUILLARD_BINARY"] = os.path.abspath(sys.argv[1])
os.environ.setdefault("QUILLARD_BINARY", os.path.join(top, "build", "release", "src", "quillard", "quillard"))
sys.path.insert(0, os.path.join(top, "tests", "e2e"))

from private_cluster import PrivateCluster, slurm_installed  # noqa: E402
from quillard_screen import Ray1, choose_item, panel_screen, set_work_list, wait_for_panel  # noqa: E402
from tmux_driver import QUOTED_BINARY, Pane  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
SMALL = """#version 3.7;
camera { location <0, 1.5, -4> look_at 0 }
light_source { <3, 5, -4> color rgb 1 }
plane { y, -1 pigment { checker rgb 1 rgb <%d, 0, 1> scale 0.5 } }
sphere { 0, 1 pigment { rgb <1, %d, 0> } finish { reflection 0.3 } }
"""
SLOW = """#version 3.7;
global_settings { assumed_gamma 1 }
camera { location <0, 2, -6> look_at 0 }
light_source { <3, 5, -4> color rgb 1 area_light <2, 0, 0>, <0, 0, 2>, 12, 12 }
#declare I = 0;
#while (I < 400)
  sphere { <mod(I, 20) - 10, 0, div(I, 20)>, 0.45 pigment { rgb <1, 0.5, 0> } finish { reflection 0.6 } }
  #declare I = I + 1;
#end
plane { y, -0.5 pigment { checker rgb 1 rgb 0.2 } }
"""


def trace_seconds(scenes, args, resolution, cluster):
    """One TRACE of `scenes` {name: text} in a fresh directory; its wall-clock seconds."""
    work = tempfile.mkdtemp(prefix="quillard-bench-")
    try:
        os.makedirs(os.path.join(work, "scenes"))
        for name, text in scenes.items():
            with open(os.path.join(work, "scenes", name), "w") as f:
                f.write(text)
        with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s/scenes \r\n" % work.encode())
        env = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "COMSPEC": None, **cluster.environment()}
        pane = Pane(QUOTED_BINARY + "".join(" " + a for a in args), cwd=work, env=env)
        try:
            wait_for_panel(pane)
            set_work_list(pane, len(scenes))
            choose_item(pane, Ray1.RESOLUTION, resolution)
            choose_item(pane, Ray1.FORMAT, 1)  # t Targa
            for _ in range(9):
                pane.click(Ray1.QUALITY_RIGHT, Ray1.QUALITY_ROW)
            for _ in range(3):
                pane.click(Ray1.ANTIALIAS_RIGHT, Ray1.ANTIALIAS_ROW)
            wait_for_panel(pane)
            done = "Trace %d Complete." % len(scenes)
            start = time.monotonic()
            pane.click(*Ray1.TRACE)
            pane.wait_until(lambda: done in (panel_screen(pane) or ""), "the panel after the TRACE", timeout=600)
            seconds = time.monotonic() - start
            if "WARNING" in pane.screen():
                raise RuntimeError("the TRACE failed:\n" + pane.screen())
            return seconds
        finally:
            pane.close()
    finally:
        shutil.rmtree(work, True)


def median(scenes, args, resolution, cluster):
    return statistics.median(trace_seconds(scenes, args, resolution, cluster) for _ in range(RUNS))


def main():
    why = slurm_installed() or (None if shutil.which("povray") else "povray is not installed")
    if why:
        sys.exit("slurm_bench.py: " + why)
    if not os.access(os.environ["QUILLARD_BINARY"], os.X_OK):
        sys.exit("slurm_bench.py: no program at %s (build the release first)" % os.environ["QUILLARD_BINARY"])
    cluster_dir = tempfile.mkdtemp(prefix="quillard-bench-cluster-")
    try:
        with PrivateCluster(cluster_dir) as cluster:
            small = {"S%d.POV" % i: SMALL % (i % 2, i % 3) for i in range(5)}
            one = {"S0.POV": small["S0.POV"]}
            local_one = median(one, [], 3, cluster)
            slurm_one = median(one, ["--slurm"], 3, cluster)
            local = median(small, [], 3, cluster)
            slurm = median(small, ["--slurm"], 3, cluster)
            print("| small scenes, 320 x 200 | local TRACE | --slurm | --slurm less local |")
            print("|---|---|---|---|")
            print("| one scene | %.2f | %.2f | %.2f |" % (local_one, slurm_one, slurm_one - local_one))
            print("| five scenes (one array job) | %.2f | %.2f | %.2f, %.2f a scene |"
                  % (local, slurm, slurm - local, (slurm - local) / 5))
            print()
            slow = {"SLOW.POV": SLOW}
            print("| one slow scene, 640 x 480 | seconds (median of %d) |" % RUNS)
            print("|---|---|")
            print("| local TRACE (POV-Ray's threads on %d cores) | %.2f |" % (os.cpu_count(), median(slow, [], 4, cluster)))
            for strips in (1, 2, 4, 8):
                print("| --slurm --strips=%d (3 nodes x 2 CPUs, 1 CPU a task) | %.2f |"
                      % (strips, median(slow, ["--slurm", "--strips=%d" % strips], 4, cluster)), flush=True)
    finally:
        shutil.rmtree(cluster_dir, True)


if __name__ == "__main__":
    main()
