"""A private Slurm cluster of three nodes on this machine, for the user who runs the tests.

It starts its own munged (a key and a socket of its own), a slurmctld and three `slurmd -N`
on free loopback ports, and stops them by their process ids. Nothing system-wide is used:
no /etc/munge, no /etc/slurm, no systemd. The daemons run in the foreground as children of
this process; their sockets, pid files and spool directories lie on a short path under /tmp
(a socket path over 108 bytes breaks job launch), their logs in the caller's directory.

As a program it starts a cluster and prints the SLURM_CONF line to use with it, then waits
until it is interrupted:

    python3 tests/e2e/private_cluster.py [DIRECTORY]
"""
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

NODES = ("node1", "node2", "node3")
CPUS_PER_NODE = 2
START_WAIT = 30.0
STOP_WAIT = 10.0


def slurm_installed():
    """Why the cluster cannot start here, or None."""
    for program in ("munged", "slurmctld", "slurmd", "sbatch", "squeue", "scontrol", "scancel", "sinfo"):
        if shutil.which(program) is None and not os.path.exists(os.path.join("/usr/sbin", program)):
            return "%s is not installed (scripts/setup.sh installs Slurm and munge)" % program
    return None


def _program(name):
    return shutil.which(name) or os.path.join("/usr/sbin", name)


def _free_ports(count):
    """Ports nobody listens on now, on the loopback interface."""
    held = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            held.append(s)
        return [s.getsockname()[1] for s in held]
    finally:
        for s in held:
            s.close()


def _quoted(path):
    if '"' in path or "\n" in path:
        raise ValueError("a path Slurm's configuration cannot hold: %r" % path)
    return '"%s"' % path


class PrivateCluster:
    def __init__(self, directory):
        """`directory` takes the configuration and the logs; it may be long and hold blanks."""
        self.directory = os.path.abspath(directory)
        self.runtime = tempfile.mkdtemp(prefix="qsl", dir="/tmp")
        os.chmod(self.runtime, 0o755)
        self.conf = os.path.join(self.directory, "slurm.conf")
        self.socket = os.path.join(self.runtime, "munge.socket")
        self.processes = []

    # The environment that points the Slurm commands at this cluster.
    def environment(self):
        return {"SLURM_CONF": self.conf}

    def command_env(self):
        env = dict(os.environ)
        for name in list(env):
            if name.startswith("SBATCH_") or name.startswith("SLURM_") or name.startswith("SQUEUE_"):
                del env[name]
        env.update(self.environment())
        return env

    def log(self, name):
        return os.path.join(self.directory, "log", name)

    def start(self):
        try:
            self._write_key()
            self._write_configuration()
            self._spawn([_program("munged"), "-F", "--force", "--socket=" + self.socket,
                         "--key-file=" + os.path.join(self.runtime, "munge.key"),
                         "--log-file=" + self.log("munged.log"),
                         "--pid-file=" + os.path.join(self.runtime, "munged.pid"),
                         "--seed-file=" + os.path.join(self.runtime, "munged.seed")])
            self._wait(lambda: os.path.exists(self.socket), "munged's socket")
            self._spawn([_program("slurmctld"), "-D", "-i", "-f", self.conf])
            for node in NODES:
                self._spawn([_program("slurmd"), "-D", "-N", node, "-f", self.conf])
            self._wait(self._nodes_idle, "three idle nodes")
        except BaseException:
            self.stop()
            raise
        return self

    def _write_key(self):
        key = os.path.join(self.runtime, "munge.key")
        fd = os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o400)
        with os.fdopen(fd, "wb") as f:
            f.write(os.urandom(1024))

    def _write_configuration(self):
        os.makedirs(os.path.join(self.directory, "log"), exist_ok=True)
        os.makedirs(os.path.join(self.runtime, "state"))
        user = pwd.getpwuid(os.getuid()).pw_name
        ports = _free_ports(1 + len(NODES))
        lines = [
            "ClusterName=quillard",
            "SlurmctldHost=localhost(127.0.0.1)",
            "SlurmctldPort=%d" % ports[0],
            "SlurmUser=%s" % user,
            "SlurmdUser=%s" % user,
            "AuthType=auth/munge",
            "CredType=cred/munge",
            "AuthInfo=socket=%s" % self.socket,
            "StateSaveLocation=%s" % _quoted(os.path.join(self.runtime, "state")),
            "SlurmdSpoolDir=%s" % _quoted(os.path.join(self.runtime, "%n")),
            "SlurmctldPidFile=%s" % _quoted(os.path.join(self.runtime, "slurmctld.pid")),
            "SlurmdPidFile=%s" % _quoted(os.path.join(self.runtime, "slurmd.%n.pid")),
            "SlurmctldLogFile=%s" % _quoted(self.log("slurmctld.log")),
            "SlurmdLogFile=%s" % _quoted(self.log("slurmd.%n.log")),
            "ProctrackType=proctrack/pgid",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "SwitchType=switch/none",
            "MpiDefault=none",
            "SchedulerType=sched/builtin",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "SchedulerParameters=batch_sched_delay=0",
            "ReturnToService=2",
            "SlurmdParameters=config_overrides",
            "KillWait=2",
            # A job over its partition's limits is refused at submission, not left pending.
            "EnforcePartLimits=ALL",
            "MaxArraySize=1001",
        ]
        for node, port in zip(NODES, ports[1:]):
            lines.append("NodeName=%s NodeHostname=localhost NodeAddr=127.0.0.1 Port=%d CPUs=%d State=UNKNOWN"
                         % (node, port, CPUS_PER_NODE))
        lines.append("PartitionName=debug Nodes=%s Default=YES MaxTime=INFINITE State=UP" % ",".join(NODES))
        # A partition with a time limit of one minute, for submissions Slurm must reject.
        lines.append("PartitionName=short Nodes=%s MaxTime=1 State=UP" % ",".join(NODES))
        with open(self.conf, "w") as f:
            f.write("\n".join(lines) + "\n")

    def _spawn(self, argv):
        with open(self.log("daemons.out"), "ab") as out:
            self.processes.append(subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                                   env=self.command_env(), start_new_session=True))

    def _wait(self, ready, what):
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline:
            for p in self.processes:
                if p.poll() is not None:
                    raise RuntimeError("%s ended with status %d while waiting for %s; see %s"
                                       % (p.args[0], p.returncode, what, self.log("")))
            if ready():
                return
            time.sleep(0.05)
        raise RuntimeError("no %s within %.0f s; see %s" % (what, START_WAIT, self.log("")))

    def _nodes_idle(self):
        states = self.run(["sinfo", "-h", "-N", "-p", "debug", "-o", "%N %t"], check=False).stdout.split("\n")
        idle = [line for line in states if line.endswith(" idle")]
        return len(idle) == len(NODES)

    def run(self, argv, check=True, timeout=20):
        """A Slurm command against this cluster; its output as text."""
        return subprocess.run(argv, env=self.command_env(), capture_output=True, text=True, timeout=timeout,
                              check=check, stdin=subprocess.DEVNULL)

    def queued(self):
        """The job ids and array tasks squeue shows now, one per line."""
        return self.run(["squeue", "-h", "-r", "-o", "%i"]).stdout.split()

    def stop(self):
        if self.processes and self.processes[0].poll() is None:
            # Ends whatever still runs (slurmstepd and its tasks outlive slurmd otherwise).
            subprocess.run(["scancel", "--user=" + pwd.getpwuid(os.getuid()).pw_name], env=self.command_env(),
                           capture_output=True, timeout=10, stdin=subprocess.DEVNULL)
            deadline = time.monotonic() + STOP_WAIT
            while time.monotonic() < deadline and self._steps_running():
                time.sleep(0.1)
        for p in reversed(self.processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.processes):
            try:
                p.wait(timeout=STOP_WAIT)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=STOP_WAIT)
        self.processes = []
        shutil.rmtree(self.runtime, ignore_errors=True)

    def _steps_running(self):
        try:
            return bool(self.queued())
        except (subprocess.SubprocessError, OSError):
            return False

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="quillard-cluster-")
    why = slurm_installed()
    if why:
        sys.exit("private_cluster.py: " + why)
    # `kill` or a hang-up stops the cluster as Ctrl+C does.
    for stop in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(stop, lambda *_: sys.exit(0))
    with PrivateCluster(directory) as cluster:
        print("export SLURM_CONF=%s" % cluster.conf, flush=True)
        print("The cluster runs until Ctrl+C (or kill %d)." % os.getpid(), file=sys.stderr, flush=True)
        try:
            signal.pause()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
