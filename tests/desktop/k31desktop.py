"""A private desktop for driving the real board from outside, as a screen reader would.

Starts an X server (Xvfb), an optional window manager, a private session bus with the
accessibility bus behind it, and the program itself, all inside one work folder; reads and drives
the program through AT-SPI (pyatspi). Every process started here is ended by close().

Exit codes shared with the test runner: 0 passed, 1 failed, 77 skipped (no display server).
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import time

SKIPPED = 77


class Skip(Exception):
    """The desktop cannot be built here: the test is skipped, not failed."""


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# How much longer than the plain build the program may take (K31_TEST_SLOWNESS, default 3).
SLOWNESS = float(os.environ.get("K31_TEST_SLOWNESS", "3"))


def _read_line(fd, timeout):
    """One line from a pipe, or None when nothing came within the timeout."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return None
        chunk = os.read(fd, 256)
        if not chunk:
            return data.decode() or None
        data += chunk
    return data.decode().strip()


class Desktop:
    def __init__(self, work):
        self.work = os.path.abspath(work)
        self.procs = []  # (name, Popen), each the leader of its own process group
        self.env = {}
        self.program = None
        self._pyatspi = None

    # ---- the processes ----------------------------------------------------------------------

    def _spawn(self, name, argv, **kw):
        log = open(os.path.join(self.work, name + ".log"), "wb")
        p = subprocess.Popen(argv, stdout=kw.pop("stdout", log), stderr=log,
                             start_new_session=True, **kw)
        self.procs.append((name, p))
        return p

    def start_display(self, size="1280x1024"):
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            raise Skip("no display server: Xvfb is not installed (run setup.sh)")
        r, w = os.pipe()
        try:
            self._spawn("xvfb", [xvfb, "-displayfd", str(w), "-screen", "0", size + "x24",
                                 "-nolisten", "tcp"], pass_fds=[w])
        finally:
            os.close(w)
        display = _read_line(r, 15)
        os.close(r)
        if not display:
            raise Skip("no display server: Xvfb did not start (see xvfb.log)")
        self.env["DISPLAY"] = ":" + display

    def start_bus(self):
        daemon = shutil.which("dbus-daemon")
        check(daemon, "dbus-daemon is missing: run setup.sh")
        r, w = os.pipe()
        try:
            self._spawn("dbus", [daemon, "--session", "--nofork", "--print-address=%d" % w],
                        pass_fds=[w], env=self._environ())
        finally:
            os.close(w)
        address = _read_line(r, 15)
        os.close(r)
        check(address, "the session bus did not start (see dbus.log)")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # pyatspi connects with the environment of this process.
        os.environ.update(self.env)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        try:
            import pyatspi  # noqa: F401  (imported only once the private bus is in place)
        except ImportError:
            raise Failure("python3-pyatspi is missing: run setup.sh")
        self._pyatspi = pyatspi
        # The toolkit waits for the accessibility bus to appear and never starts it: asking for
        # the desktop starts the bus and its registry before the program comes up.
        pyatspi.Registry.getDesktop(0)

    def start_window_manager(self):
        wm = shutil.which("openbox")
        check(wm, "openbox is missing: run setup.sh")
        self._spawn("openbox", [wm, "--sm-disable"], env=self._environ())
        # A window manager owns the root window's substructure redirect once it runs.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                 env=self._environ(), capture_output=True, text=True)
            if "window id" in out.stdout:
                return
            time.sleep(0.1)
        raise Failure("openbox did not come up (see openbox.log)")

    def _environ(self, extra=None):
        env = dict(os.environ)
        env.update(self.env)
        if extra:
            env.update(extra)
        return env

    def start_program(self, program, cwd, extra_env=None):
        """Starts a copy of the program in a folder of its own, so the settings file it reads
        and writes beside itself belongs to this test alone."""
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        progdir = os.path.join(self.work, "prog")
        for d in (home, runtime, progdir):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        copy = os.path.join(progdir, os.path.basename(program))
        if not os.path.exists(copy):
            try:
                os.link(program, copy)
            except OSError:
                shutil.copy2(program, copy)
        env = {
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "SDL_AUDIODRIVER": "dummy",
        }
        env.update(extra_env or {})
        environ = self._environ(env)
        environ.pop("XDG_CONFIG_HOME", None)
        self.program = self._spawn("program", [copy], cwd=cwd, env=environ)
        self.program_path = copy
        return self.program

    def with_ticket_plugin(self, program, data):
        """A board set up as run.sh leaves it (the sample settings: the ticket preview on, with
        the bundled plug-in), its routes those of data: returns the folder to start it in."""
        root = os.path.join(self.work, "data")
        start = os.path.join(root, "sample")
        shutil.copytree(data, start)
        plugins = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "plugins")
        shutil.copytree(plugins, os.path.join(root, "plugins"))
        progdir = os.path.join(self.work, "prog")
        os.makedirs(progdir, exist_ok=True)
        tool = os.path.join(os.path.dirname(os.path.abspath(program)), "k31_sample_settings")
        subprocess.run([tool, os.path.join(progdir, "K31_000.in4")], cwd=start,
                       env=self._environ({"QT_QPA_PLATFORM": "offscreen"}), check=True,
                       capture_output=True)
        return start

    def close(self):
        for _name, p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for _name, p in reversed(self.procs):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
        self.procs = []

    def log(self, name):
        try:
            with open(os.path.join(self.work, name + ".log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    # ---- the accessibility bus ----------------------------------------------------------------

    @property
    def atspi(self):
        return self._pyatspi

    def pump(self, seconds=0.0):
        """Lets the bus deliver what it has (events, replies) for a while."""
        from gi.repository import GLib
        ctx = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while ctx.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.02)

    def wait_for(self, what, probe, timeout=10.0):
        """Polls probe() until it returns something true; fails naming what was awaited."""
        # Sanitizer builds on a busy machine run several times slower: the waits stretch, and a
        # wait that is met returns at once either way.
        timeout *= SLOWNESS
        deadline = time.monotonic() + timeout
        last = None
        while True:
            self.pump()
            try:
                last = probe()
            except Exception as e:  # a vanishing object raises: keep polling until the deadline
                last = e
            if last and not isinstance(last, Exception):
                return last
            if self.program is not None and self.program.poll() is not None:
                raise Failure("the program ended (status %s) while waiting for %s\n%s"
                              % (self.program.returncode, what, self.log("program")))
            if time.monotonic() >= deadline:
                raise Failure("timed out waiting for %s (last: %r)" % (what, last))
            time.sleep(0.05)

    def application(self, name="K31", timeout=20.0):
        desk = self.atspi.Registry.getDesktop(0)

        def find():
            for i in range(desk.childCount):
                app = desk.getChildAtIndex(i)
                if app is not None and app.name == name and app.childCount > 0:
                    return app
            return None
        return self.wait_for("the program on the accessibility bus", find, timeout)


def fresh(acc):
    """The object with its cached properties dropped, so what is read is what the program says
    now."""
    try:
        acc.clearCache()
    except Exception:
        pass
    return acc


def children(acc):
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            yield c


def walk(acc):
    yield acc
    for c in children(acc):
        yield from walk(c)


def find(root, name, role=None):
    """The first object under root with that accessible name (and role name, when given)."""
    for acc in walk(root):
        if acc.name == name and (role is None or acc.getRoleName() == role):
            return acc
    raise Failure("no %s named %r under %r" % (role or "object", name, root.name))


def text_of(acc):
    try:
        t = fresh(acc).queryText()
    except NotImplementedError:
        raise Failure("%r offers no text interface on the bus" % acc.name)
    return t.getText(0, -1)


def action_names(acc):
    try:
        a = acc.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def do_action(acc, name):
    a = acc.queryAction()
    for i in range(a.nActions):
        if a.getName(i) == name:
            check(a.doAction(i), "%r refused its action %r" % (acc.name, name))
            return
    raise Failure("%r has no action %r (it has %r)" % (acc.name, name, action_names(acc)))


def showing(acc):
    return fresh(acc).getState().contains(_state("STATE_SHOWING"))


def _state(name):
    import pyatspi
    return getattr(pyatspi, name)


def run(scenarios, argv=None):
    """Runs one named scenario: scenario(desktop, args) inside a fresh desktop."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(scenarios))
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--data", required=True, help="folder the program is started in")
    parser.add_argument("--env", action="append", default=[], type=lambda kv: kv.split("=", 1),
                        help="NAME=VALUE for the program's environment")
    parser.add_argument("--window-manager", action="store_true",
                        help="run the program under a window manager")
    args = parser.parse_args(argv)
    desktop = Desktop(args.work)
    try:
        scenarios[args.scenario](desktop, args)
    except Skip as e:
        print("SKIP: %s" % e)
        return SKIPPED
    except Failure as e:
        print("FAIL: %s" % e, file=sys.stderr)
        return 1
    finally:
        desktop.close()
    print("PASS")
    return 0
