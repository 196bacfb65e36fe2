#!/usr/bin/python3
"""Reads the studio window as a screen reader would.

Starts a virtual screen (Xvfb), a private session bus with the accessibility bus
(at-spi-bus-launcher, which starts at-spi2-registryd), and the real studio on the
simulated devices with the sample book open; walks the accessibility tree of the
window and prints every control as "role | name | current text or value". Then
presses D (PLAY) with xdotool, waits, and reads the displays again, so that the
times a screen reader hears are the ones the narrator sees.

Fails (exit 1) when a control has no accessible name, when a display whose text
changes is missing or exposes no current text, or when the current time does not
move while playing. Exit 77 when the accessibility tools are missing (the test
that runs it then skips, outside CI). Never touches the user's settings: the run
has folders of its own.

  scripts/a11y-check.py [BUILD]
"""

import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The displays whose text changes, by accessible name, and what a stopped desk with
# the sample book open at 0 shows there ('' means any non-empty text).
DISPLAYS = {
    "現在時間": "0:00:00/",
    "総時間": "",
    "現在フレーズ": "",
    "INフレーズ": "-",
    "OUTフレーズ": "-",
    "マイク音量表示": "",
    "再生音量表示": "",
    "再生スピード": "スピード  x1.00",
    "区切り": "",
}
# Roles of controls a narrator works or reads; each needs a name.
NAMED_ROLES = {
    "push button", "check box", "label", "list", "list item", "slider", "text",
    "scroll bar", "menu item", "check menu item", "menu", "panel", "frame",
    "filler", "static", "progress bar", "entry", "password text",
}


def fail(message):
    print("a11y-check: " + message, file=sys.stderr)
    sys.exit(1)


def skip(message):
    # In CI the tools are installed: missing ones are a failure there.
    if os.environ.get("CI", "").lower() in ("1", "true", "yes"):
        fail(message)
    print("a11y-check: skipped: " + message, file=sys.stderr)
    sys.exit(SKIP)


def tools():
    # Only looked for here: pyatspi connects to the bus it finds when first used,
    # which must be the private one.
    if importlib.util.find_spec("pyatspi") is None:
        skip("python3-pyatspi is missing (scripts/deps.sh installs it)")
    found = {}
    for name, candidates in {
        "Xvfb": ["Xvfb"],
        "dbus-daemon": ["dbus-daemon"],
        "xdotool": ["xdotool"],
        "at-spi-bus-launcher": ["/usr/libexec/at-spi-bus-launcher",
                                "/usr/lib/at-spi2-core/at-spi-bus-launcher"],
    }.items():
        paths = [shutil.which(c) for c in candidates]
        path = next((p for p in paths if p), None)
        if not path:
            skip(name + " is missing (scripts/deps.sh installs it)")
        found[name] = path
    return found


class Session:
    """The virtual screen, the buses and the studio; stopped in reverse order."""

    def __init__(self, build, found):
        self.work = tempfile.mkdtemp(prefix="moriva-a11y-")
        self.procs = []
        self.found = found
        self.build = build

    def start(self, argv, env=None, **kw):
        p = subprocess.Popen(argv, env=env, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def up(self):
        w = self.work
        env = dict(os.environ)
        for d in ("home", "config", "data", "cache", "run"):
            os.makedirs(os.path.join(w, d), exist_ok=True)
        os.chmod(os.path.join(w, "run"), 0o700)
        env.update(HOME=w + "/home", XDG_CONFIG_HOME=w + "/config", XDG_DATA_HOME=w + "/data",
                   XDG_CACHE_HOME=w + "/cache", XDG_RUNTIME_DIR=w + "/run")
        env.pop("WAYLAND_DISPLAY", None)

        # The virtual screen, on a display number of its own choosing.
        r, wfd = os.pipe()
        self.start([self.found["Xvfb"], "-displayfd", str(wfd), "-screen", "0", "1024x800x24",
                    "-nolisten", "tcp"], env=env, pass_fds=(wfd,),
                   stderr=open(w + "/xvfb.log", "w"))
        os.close(wfd)
        display = os.read(r, 64).decode().strip()
        os.close(r)
        if not display:
            fail("Xvfb did not start: " + open(w + "/xvfb.log").read())
        env["DISPLAY"] = ":" + display

        # A private session bus, and the accessibility bus beside it.
        r, wfd = os.pipe()
        self.start([self.found["dbus-daemon"], "--session", "--nofork",
                    "--print-address=%d" % wfd], env=env, pass_fds=(wfd,),
                   stderr=open(w + "/dbus.log", "w"))
        os.close(wfd)
        address = b""
        while not address.endswith(b"\n"):
            chunk = os.read(r, 256)
            if not chunk:
                break
            address += chunk
        os.close(r)
        if not address.strip():
            fail("the session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address.decode().strip()
        env["NO_AT_BRIDGE"] = "0"
        self.start([self.found["at-spi-bus-launcher"], "--launch-immediately"], env=env,
                   stdout=open(w + "/at-spi.log", "w"), stderr=subprocess.STDOUT)
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        time.sleep(0.5)

        # The studio on a sample book of its own (other runs use the build's).
        book = os.path.join(w, "sample-book")
        subprocess.run([os.path.join(REPO, "scripts/make-sample-book.sh"), book], check=True,
                       stdout=subprocess.DEVNULL)
        first = os.path.realpath(os.path.join(book, "001.wav"))
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", MORIVA_AUDIO="sim")
        self.moriva = self.start([os.path.join(self.build, "bin/moriva"), "--audio=sim", first, "0"],
                                 env=env, stdout=open(w + "/moriva.log", "w"),
                                 stderr=subprocess.STDOUT)
        self.env = env


class DisplayLost(Exception):
    """The studio could not reach the virtual screen (another one came and went)."""


def find_app(pyatspi, session):
    deadline = time.time() + 30
    while time.time() < deadline:
        if session.moriva.poll() is not None:
            log = open(session.work + "/moriva.log").read()
            if "could not connect to display" in log:
                raise DisplayLost(log)
            fail("the studio ended: " + log)
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and (app.name or "").lower() == "moriva" and app.childCount > 0:
                return app
        time.sleep(0.3)
    fail("the studio did not appear on the accessibility bus")


def current_text(node):
    """What a screen reader reads as the control's current text: its text, else its value."""
    try:
        text = node.queryText()
        t = text.getText(0, -1)
        if t:
            return t
    except NotImplementedError:
        pass
    except Exception:  # noqa: BLE001 (interfaces the object does not offer)
        pass
    try:
        value = node.queryValue()
        return "%g" % value.currentValue
    except Exception:  # noqa: BLE001
        return ""


def walk(node, depth, rows):
    role = node.getRoleName()
    name = node.name or ""
    showing = node.getState().contains(__import__("pyatspi").STATE_SHOWING)
    rows.append((depth, role, name, current_text(node), showing))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, rows)


def read_tree(pyatspi, app):
    rows = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.getRoleName() == "frame":
            walk(window, 0, rows)
    return rows


def displays(rows):
    # The first label of a name: the displays come before the captions ("総時間" is
    # both the total time and its caption).
    found = {}
    for _, role, name, text, _ in rows:
        if name in DISPLAYS and role == "label" and name not in found:
            found[name] = text
    return found


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build"))
    if not os.access(os.path.join(build, "bin/moriva"), os.X_OK):
        fail("build %s/bin/moriva first" % build)
    found = tools()
    session = Session(build, found)
    try:
        session.up()
        import pyatspi
        app = find_app(pyatspi, session)
    except DisplayLost as lost:
        # Once more from the start, in a fresh process (pyatspi keeps its first bus).
        session.stop()
        attempt = int(os.environ.get("MORIVA_A11Y_ATTEMPT", "1"))
        if attempt >= 3:
            fail("the studio could not reach the virtual screen: " + str(lost))
        os.environ["MORIVA_A11Y_ATTEMPT"] = str(attempt + 1)
        os.execv(sys.executable, [sys.executable] + sys.argv)
    except BaseException:
        session.stop()
        raise
    try:
        time.sleep(1.0)
        rows = read_tree(pyatspi, app)
        problems = []
        for depth, role, name, text, showing in rows:
            print("%s%s | %s | %s" % ("  " * depth, role, name, text))
            if showing and role in NAMED_ROLES and not name.strip() and role != "filler":
                problems.append("a %s without a name (text '%s')" % (role, text))
        seen = displays(rows)
        for name, expected in DISPLAYS.items():
            if name not in seen:
                problems.append("no display named %s" % name)
            elif not seen[name]:
                problems.append("display %s exposes no current text" % name)
            elif expected and seen[name] != expected:
                problems.append("display %s reads '%s', the desk shows '%s'"
                                % (name, seen[name], expected))

        # Play for a few seconds: the current time a screen reader reads must move.
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Moriva"],
                                env=session.env, capture_output=True, text=True).stdout.split()
        if not window:
            problems.append("no studio window for xdotool")
        else:
            subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=session.env)
            subprocess.run(["xdotool", "key", "--window", window[0], "d"], env=session.env)
            time.sleep(2.5)
            playing = displays(read_tree(pyatspi, app))
            status = [n for _, role, n, _, _ in read_tree(pyatspi, app) if n.startswith("再生中")]
            print("while playing: 現在時間 | %s ; 現在フレーズ | %s ; 状態表示 | %s"
                  % (playing.get("現在時間"), playing.get("現在フレーズ"),
                     status[0] if status else "?"))
            if playing.get("現在時間") in (None, "", seen.get("現在時間")):
                problems.append("the current time does not move while playing (%s)"
                                % playing.get("現在時間"))
            if not status:
                problems.append("the status panel does not read 再生中(D) while playing")
            subprocess.run(["xdotool", "key", "--window", window[0], "h"], env=session.env)
        if problems:
            fail("\n  ".join(["what a screen reader cannot read:"] + problems))
        print("a11y-check: every control has a name; every display reads its current text")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
