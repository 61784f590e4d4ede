"""TRACE with --slurm on a private three-node Slurm cluster and the real POV-Ray 3.7.

One cluster serves the whole class (tests/e2e/private_cluster.py). Each journey renders the
same scenes with the panel locally and through the cluster and compares every pixel; the
strips journey also asks Slurm where the tasks ran. A broken scene, Ctrl+C during the job and
a submission Slurm rejects are told in the panel's WARNING.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from private_cluster import PrivateCluster, slurm_installed
from quillard_screen import (Ray1, assert_editor_opened_at, assert_terminal_given_back, choose_item, exit_program,
                             panel_screen, press_ok, set_work_list, start, work_dir)
from tmux_driver import QUOTED_BINARY

SCENE = """#version 3.7;
camera { location <0, 1.5, -4> look_at 0 }
light_source { <3, 5, -4> color rgb 1 }
plane { y, -1 pigment { checker rgb 1 rgb <%s> scale 0.5 } }
sphere { 0, 1 pigment { rgb <%s> } finish { reflection 0.3 } }
"""
SCENES = {"A.POV": SCENE % ("0,0,1", "1,0,0"), "B.POV": SCENE % ("0,1,0", "1,1,0"), "C.POV": SCENE % ("1,0,1", "0,1,1")}
BAD = "// a sphere, misspelt\r\n#version 3.7;\r\nsphre { <0, 0, 0>, 1 }\r\n"
# Radiosity, an area light and many reflecting spheres: a render that runs for minutes.
SLOW = """#version 3.7;
global_settings { assumed_gamma 1 radiosity { count 800 recursion_limit 2 error_bound 0.2 } }
camera { location <0, 2, -6> look_at 0 }
light_source { <3, 5, -4> color rgb 1 area_light <2, 0, 0>, <0, 0, 2>, 12, 12 }
#declare I = 0;
#while (I < 400)
  sphere { <mod(I, 20) - 10, 0, div(I, 20)>, 0.45 pigment { rgb <1, 0.5, 0> } finish { reflection 0.6 } }
  #declare I = I + 1;
#end
plane { y, -0.5 pigment { checker rgb 1 rgb 0.2 } }
"""
# A sky, cheap to render, over many reflecting spheres lit by a huge area light in its lower
# half only: in two strips, the upper one lands in a second and the lower one runs for minutes.
HALF = """#version 3.7;
global_settings { assumed_gamma 1 }
sky_sphere { pigment { gradient y color_map { [0 rgb <0.2, 0.3, 1>] [1 rgb 1] } } }
camera { location <0, 0, -6> look_at <0, 0, 0> }
light_source { <3, 5, -4> color rgb 1 area_light <2, 0, 0>, <0, 0, 2>, 700, 700 }
#declare I = 0;
#while (I < 400)
  sphere { <mod(I, 20) * 0.3 - 3, -1.6 - div(I, 20) * 0.05, div(I, 20) * 0.3>, 0.2
           pigment { rgb <1, 0.5, 0> } finish { reflection 0.6 } }
  #declare I = I + 1;
#end
"""
IMAGE_DIR = "my scenes"
# The job view's Exit button, over the panel.
VIEW_EXIT = (50, 16)


def pixels(path):
    """The image's pixels as 8-bit RGB, decoded by ImageMagick whatever wrote the file."""
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                          timeout=60).stdout


@unittest.skipIf(slurm_installed() or not shutil.which("povray") or not shutil.which("convert"),
                 slurm_installed() or "povray or ImageMagick is not installed")
class TraceOnSlurm(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster_dir = tempfile.mkdtemp(prefix="quillard-cluster-")
        cls.cluster = PrivateCluster(cls.cluster_dir).start()

    @classmethod
    def tearDownClass(cls):
        cls.cluster.stop()
        shutil.rmtree(cls.cluster_dir, True)

    def panel(self, scenes, slurm_args=None, resolution=1, antialias=False, env=None, typed_format=None):
        """The panel in a new directory holding `scenes` in its image directory, with the
        settings chosen (Targa, or the format letter `typed_format` typed into File Format);
        with `slurm_args`, started with them and pointed at the cluster."""
        work = work_dir(self, {})
        os.makedirs(os.path.join(work, IMAGE_DIR))
        for name, text in scenes.items():
            with open(os.path.join(work, IMAGE_DIR, name), "w") as f:
                f.write(text)
        with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s \r\n" % os.path.join(work, IMAGE_DIR).encode())
        command = QUOTED_BINARY + "".join(" " + a for a in (slurm_args or []))
        variables = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "COMSPEC": None}
        variables.update(self.cluster.environment())
        variables.update(env or {})
        pane = start(self, work, command=command, env=variables)
        set_work_list(pane, len(scenes))
        choose_item(pane, Ray1.RESOLUTION, resolution)
        choose_item(pane, Ray1.FORMAT, 1)  # t Targa
        if typed_format:
            pane.keys("Home", "S-End")
            pane.type(typed_format)
            pane.wait_until(lambda: pane.rows()[Ray1.FORMAT[1]][Ray1.FORMAT[0]:][:1] == typed_format, "the format typed")
            pane.keys("Tab")
        if antialias:
            for _ in range(9):
                pane.click(Ray1.QUALITY_RIGHT, Ray1.QUALITY_ROW)
            for _ in range(3):
                pane.click(Ray1.ANTIALIAS_RIGHT, Ray1.ANTIALIAS_ROW)
        return pane, work

    def trace_and_wait(self, pane, count, timeout=120):
        pane.click(*Ray1.TRACE)
        done = "Trace %d Complete." % count
        return pane.wait_until(lambda: (panel_screen(pane) or "").count(done) and panel_screen(pane),
                               "the panel back after the TRACE", timeout=timeout)

    def job_id(self, pane):
        shot = pane.wait_for("Slurm job", timeout=30)
        return re.search(r"Slurm job (\d+)", shot).group(1)

    def assert_same_images(self, local, cluster, names):
        for name in names:
            with self.subTest(image=name):
                a = pixels(os.path.join(local, name))
                self.assertEqual(a, pixels(os.path.join(cluster, name)))
                self.assertGreater(len(set(a)), 8, "a flat image proves nothing")

    def cancel_with_ctrl_c(self, pane, job):
        """Ctrl+C, and then within 5 s squeue shows none of the job's tasks."""
        pane.keys("C-c")
        pressed = time.monotonic()
        while time.monotonic() - pressed < 5 and any(t.split("_")[0] == job for t in self.cluster.queued()):
            time.sleep(0.1)
        self.assertFalse([t for t in self.cluster.queued() if t.split("_")[0] == job], "tasks still queued after 5 s")

    def task_nodes(self, job):
        shown = self.cluster.run(["scontrol", "-o", "show", "job", job]).stdout
        return re.findall(r" NodeList=(\S+)", shown)

    def test_three_scenes_render_as_one_array_job_equal_to_local_renders(self):
        local, local_dir = self.panel(SCENES)
        self.trace_and_wait(local, 3)
        # SBATCH_WAIT would make sbatch wait for the whole job: the panel follows it instead.
        pane, work = self.panel(SCENES, ["--slurm"], env={"SBATCH_WAIT": "1"})
        pane.click(*Ray1.TRACE)
        job = self.job_id(pane)
        shot = self.trace_and_wait(pane, 3)
        self.assertNotIn("WARNING", shot)
        self.assertEqual(len(self.task_nodes(job)), 3, "not one array job of three tasks")
        self.assert_same_images(local_dir, work, ["A.tga", "B.tga", "C.tga"])
        self.assertEqual(sorted(os.listdir(work)), ["A.tga", "B.tga", "C.tga", "POVRAY.DEF", IMAGE_DIR],
                         "the job's files were left behind")
        exit_program(self, pane)

    def test_four_strips_join_into_the_single_render_and_run_on_several_nodes(self):
        scene = {"A.POV": SCENES["A.POV"]}
        for image, typed_format in (("A.tga", None), ("A.png", "n")):
            with self.subTest(image=image):
                # w320xh200, +q9 +a0.3
                local, local_dir = self.panel(scene, resolution=3, antialias=True, typed_format=typed_format)
                self.trace_and_wait(local, 1)
                pane, work = self.panel(scene, ["--slurm", "--strips=4"], resolution=3, antialias=True,
                                        typed_format=typed_format)
                pane.click(*Ray1.TRACE)
                job = self.job_id(pane)
                self.trace_and_wait(pane, 1)
                self.assert_same_images(local_dir, work, [image])
                nodes = self.task_nodes(job)
                self.assertEqual(len(nodes), 4)
                self.assertGreater(len(set(nodes)), 1, nodes)
                self.assertEqual(sorted(os.listdir(work)), [image, "POVRAY.DEF", IMAGE_DIR])

    def test_strips_that_cannot_be_joined_are_kept_and_the_warning_says_where(self):
        pane, work = self.panel({"A.POV": SCENES["A.POV"]}, ["--slurm", "--strips=4"], resolution=3)
        os.mkdir(os.path.join(work, "A.tga"))  # no image can be written in its place
        pane.click(*Ray1.TRACE)
        shot = pane.wait_for("These runs did not end well:", timeout=120)
        kept = [n for n in os.listdir(work) if n.startswith("quillard-job.")]
        self.assertEqual(len(kept), 1)
        # The WARNING's lines, joined where the box wraps them.
        rows = shot.split("\n")
        first = next(i for i, row in enumerate(rows) if "These runs did not end well:" in row)
        left = rows[first].index("These runs")
        right = rows[first].index("│", left)
        said = " ".join(row[left:right].strip() for row in rows[first:] if row[left:right].strip())
        # The reason after it names the image's full path, cut where it runs past the lines.
        self.assertIn("A.POV: strips not joined (kept in %s): %s" % (kept[0], work[:20]), said)
        press_ok(pane, "These runs did not end well:")
        exit_program(self, pane)
        self.assertTrue(os.path.isdir(os.path.join(work, "A.tga")))
        self.assertTrue(os.path.isdir(os.path.join(work, kept[0])), "the job directory with the strips is gone")
        strips = [n for n in os.listdir(os.path.join(work, kept[0])) if n.startswith("strip-")]
        self.assertEqual(len(strips), 4, strips)

    @unittest.skipUnless(shutil.which("chafa"), "chafa is not installed")
    def test_display_trace_without_windows_shows_each_image_as_it_is_joined(self):
        pane, work = self.panel({"A.POV": SCENES["A.POV"], "B.POV": SCENES["B.POV"]}, ["--slurm", "--strips=2"])
        pane.click(Ray1.CHECK_X, Ray1.DISPLAY_TRACE)
        pane.click(Ray1.CHECK_X, Ray1.PROMPT_EXIT)
        pane.click(*Ray1.TRACE)
        shot = pane.wait_for("Press a key to return to the panel.", timeout=60)
        self.assertRegex(shot, r"Slurm job \d+ is over\.")
        # The image joined last, whole.
        self.assertRegex(shot, r"(?m)^[AB]\.POV  80 x 60 *$")
        pane.keys("Enter")
        self.assertNotIn("WARNING", pane.wait_until(lambda: panel_screen(pane), "the panel back"))
        self.assertEqual(sorted(os.listdir(work)), ["A.tga", "B.tga", "POVRAY.DEF", IMAGE_DIR])
        exit_program(self, pane)

    @unittest.skipUnless(shutil.which("chafa"), "chafa is not installed")
    def test_display_trace_without_windows_follows_the_strips_as_they_land_and_ctrl_c_cancels(self):
        pane, work = self.panel({"HALF.POV": HALF}, ["--slurm", "--strips=2"], antialias=True)
        pane.click(Ray1.CHECK_X, Ray1.DISPLAY_TRACE)
        pane.click(Ray1.CHECK_X, Ray1.PROMPT_EXIT)
        pane.click(*Ray1.TRACE)
        status = r"Slurm job (\d+) \(Ctrl\+C cancels\), still running: HALF.POV  1 of 2 strips done"
        # The status line is written under the picture after the picture is drawn.
        def upper_strip_shown():
            screen = pane.screen()
            return "HALF.POV  80 x 60  1 of 2 strips" in screen and re.search(status, screen) and screen
        shot = pane.wait_until(upper_strip_shown, "the upper strip's picture and the job's status under it",
                               timeout=60)
        job = re.search(status, shot).group(1)
        self.assertIn(job + "_1", self.cluster.queued(), "the picture came only after the job")
        # The upper strip drawn in colour over the rows of the lower one left blank.
        self.assertRegex(shot, "[▀▄█▌▐]")
        self.cancel_with_ctrl_c(pane, job)
        shot = pane.wait_for("Press a key to return to the panel.", timeout=20)
        self.assertIn("Slurm job %s is over." % job, shot)
        pane.keys("Enter")
        shot = pane.wait_for("The rest were not run:", timeout=20)
        self.assertIn("HALF.POV", shot)
        press_ok(pane, "The TRACE was stopped.")
        pane.wait_until(lambda: panel_screen(pane), "the panel back whole")
        exit_program(self, pane)

    def test_a_broken_scene_is_named_with_povrays_message_and_opens_at_its_line(self):
        pane, work = self.panel({"BAD.POV": BAD, "GOOD.POV": SCENES["A.POV"]}, ["--slurm"])
        pane.click(*Ray1.TRACE)
        expected = ["These runs did not end well:",
                    "BAD.POV: line 3: Parse Error: Expected 'object or directive', undeclared",
                    "  identifier 'sphre' found instead"]
        pane.wait_until(lambda: all(line in pane.screen() for line in expected) and pane.screen(),
                        "the WARNING naming BAD.POV", timeout=120)
        press_ok(pane, "These runs did not end well:")
        self.assertTrue(os.path.exists(os.path.join(work, "GOOD.tga")), "the good scene was not rendered")
        assert_editor_opened_at(self, pane, "BAD.POV", 3, "sphre { <0, 0, 0>, 1 }")
        exit_program(self, pane)

    def test_ctrl_c_cancels_the_job_and_names_the_scenes_not_rendered(self):
        pane, work = self.panel({"SLOW1.POV": SLOW, "SLOW2.POV": SLOW}, ["--slurm"], resolution=9, antialias=True)
        pane.click(*Ray1.TRACE)
        job = self.job_id(pane)
        pane.wait_for("running on", timeout=30)
        self.cancel_with_ctrl_c(pane, job)
        shot = pane.wait_for("The rest were not run:", timeout=20)
        self.assertIn("SLOW1.POV SLOW2.POV", shot)
        press_ok(pane, "The TRACE was stopped.")
        exit_program(self, pane)

    def slow_job_asking_at_exit(self):
        """A slow scene's job running, and Exit clicked in its view: the question is open."""
        pane, work = self.panel({"SLOW1.POV": SLOW}, ["--slurm"], resolution=9, antialias=True)
        pane.click(*Ray1.TRACE)
        job = self.job_id(pane)
        pane.wait_for("running on", timeout=30)
        pane.click(*VIEW_EXIT)
        pane.wait_for("is still running.")
        return pane, work, job

    def test_exit_during_the_job_asks_and_no_leaves_it_running(self):
        pane, work, job = self.slow_job_asking_at_exit()
        pane.keys("Escape")  # the question's Cancel: back to the view
        pane.wait_gone("is still running.")
        pane.click(*VIEW_EXIT)
        pane.wait_for("is still running.")
        pane.keys("Tab", "Enter")  # No
        assert_terminal_given_back(self, pane, 0)
        pane.wait_for_line("quillard: Slurm job %s goes on; its files are in %s/quillard-job." % (job, work))
        left = [n for n in os.listdir(work) if n.startswith("quillard-job.")]
        self.assertEqual(len(left), 1, "the running job's directory is gone")
        self.assertIn("job.sh", os.listdir(os.path.join(work, left[0])))
        self.assertTrue([t for t in self.cluster.queued() if t.split("_")[0] == job], "the job did not go on")
        self.cluster.run(["scancel", job])

    def test_exit_during_the_job_and_yes_cancels_it(self):
        pane, work, job = self.slow_job_asking_at_exit()
        pane.keys("Enter")  # Yes, the default
        assert_terminal_given_back(self, pane, 0)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and any(t.split("_")[0] == job for t in self.cluster.queued()):
            time.sleep(0.1)
        self.assertFalse([t for t in self.cluster.queued() if t.split("_")[0] == job], "the job was not cancelled")
        self.assertNotIn("goes on", pane.screen())

    def test_a_submission_slurm_rejects_is_told_in_its_words_and_nothing_is_queued(self):
        dead = os.path.join(self.cluster_dir, "dead.conf")
        with open(self.cluster.conf) as f, open(dead, "w") as out:
            out.write(re.sub(r"(?m)^SlurmctldPort=.*$", "SlurmctldPort=1", f.read()))
        cases = [
            ({"SBATCH_PARTITION": "nosuch"}, "invalid partition"),
            ({"SBATCH_PARTITION": "short", "SBATCH_TIMELIMIT": "5"}, "time limit"),
            ({"SLURM_CONF": dead}, "unable to contact slurm"),
        ]
        for env, said in cases:
            with self.subTest(env=env):
                pane, work = self.panel({"A.POV": SCENES["A.POV"]}, ["--slurm"], env=env)
                before = self.cluster.queued()
                pane.click(*Ray1.TRACE)
                shot = pane.wait_for("Slurm did not take the job:", timeout=40)
                self.assertIn(said, shot.lower().replace("\n", " "))
                self.assertEqual(self.cluster.queued(), before)
                press_ok(pane, "Slurm did not take the job:")
                self.assertEqual(sorted(os.listdir(work)), ["POVRAY.DEF", IMAGE_DIR])
                exit_program(self, pane)

if __name__ == "__main__":
    unittest.main()
