#!/usr/bin/python3
"""Reads the studio window as a screen reader would.

Starts a virtual screen (Xvfb), a private session bus with the accessibility bus
(at-spi-bus-launcher, which starts at-spi2-registryd), and the real studio on the
simulated devices with the sample book open; walks the accessibility tree of the
window and prints every control as "role | name | description | current text or
value". Then presses D (PLAY) with xdotool and reads the displays again, so that the
times a screen reader hears are the ones the narrator sees; then H (STOP) and Q (IN),
and reads the announcement the desk makes ("IN 1").

Fails (exit 1) when a control has no accessible name, when a control the narrator
works has no description, when a display whose text changes is missing or exposes
no current text, when the current time does not move while playing (or moves
without telling the screen reader), or when no announcement follows IN. Exit 77 when
the accessibility tools are missing (the test that runs it then skips, outside CI).
Never touches the user's settings: the run has folders of its own.

Every wait is a poll with a generous deadline (a loaded CI machine may take many
seconds to start the window or to deliver a key), so that only a real fault fails.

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

# Deadlines in seconds: generous, since a loaded machine is slow but not broken.
START_DEADLINE = 60   # the screen, the buses, the studio on the accessibility bus
STEP_DEADLINE = 20    # a key to take effect, the time to move, an announcement
POLL = 0.25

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
    "filler", "static", "progress bar", "entry", "password text", "status bar",
}
# Roles of controls a narrator works; each needs a description (what it does, its key).
# So do the displays and the waveform (decorative pictures need none).
DESCRIBED_ROLES = {"push button", "slider", "list", "scroll bar", "progress bar", "entry",
                   "text", "status bar"}
DESCRIBED_NAMES = set(DISPLAYS) | {"音声波形"}
# Descriptions that must be there word for word (the key a narrator presses).
DESCRIPTIONS = {"PLAY": "再生 (D)", "REC": "録音 (F)", "STOP": "停止 (H)"}
ANNOUNCER_ROLE = "status bar"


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
        "dbus-send": ["dbus-send"],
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


def poll(what, deadline, pump=None):
    """what() until it returns something true, or None after deadline seconds."""
    end = time.monotonic() + deadline
    while True:
        if pump:
            pump()
        result = what()
        if result:
            return result
        if time.monotonic() >= end:
            return None
        time.sleep(POLL)


def read_pipe_line(fd, deadline):
    """One line from fd (the display number, the bus address), or '' at the deadline."""
    import select
    data = b""
    end = time.monotonic() + deadline
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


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

    def run(self, argv, deadline=STEP_DEADLINE):
        """A short tool run in the session (xdotool, dbus-send); its result, or None."""
        try:
            return subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                  timeout=deadline)
        except subprocess.TimeoutExpired:
            return None

    def up(self):
        w = self.work
        env = dict(os.environ)
        for d in ("home", "config", "data", "cache", "run"):
            os.makedirs(os.path.join(w, d), exist_ok=True)
        os.chmod(os.path.join(w, "run"), 0o700)
        env.update(HOME=w + "/home", XDG_CONFIG_HOME=w + "/config", XDG_DATA_HOME=w + "/data",
                   XDG_CACHE_HOME=w + "/cache", XDG_RUNTIME_DIR=w + "/run")
        env.pop("WAYLAND_DISPLAY", None)
        self.env = env

        # The virtual screen, on a display number of its own choosing; it answers
        # before anything is started on it.
        r, wfd = os.pipe()
        xvfb = self.start([self.found["Xvfb"], "-displayfd", str(wfd), "-screen", "0",
                           "1024x800x24", "-nolisten", "tcp"], env=env, pass_fds=(wfd,),
                          stderr=open(w + "/xvfb.log", "w"))
        os.close(wfd)
        display = read_pipe_line(r, START_DEADLINE)
        if not display:
            raise DisplayLost("Xvfb did not start: " + open(w + "/xvfb.log").read())
        env["DISPLAY"] = ":" + display

        def answers():
            if xvfb.poll() is not None:
                return None
            done = self.run([self.found["xdotool"], "getdisplaygeometry"], deadline=10)
            return done is not None and done.returncode == 0
        if not poll(answers, START_DEADLINE):
            raise DisplayLost("the virtual screen %s does not answer: %s"
                              % (env["DISPLAY"], open(w + "/xvfb.log").read()))

        # A private session bus, and the accessibility bus beside it.
        r, wfd = os.pipe()
        self.start([self.found["dbus-daemon"], "--session", "--nofork",
                    "--print-address=%d" % wfd], env=env, pass_fds=(wfd,),
                   stderr=open(w + "/dbus.log", "w"))
        os.close(wfd)
        address = read_pipe_line(r, START_DEADLINE)
        if not address:
            fail("the session bus did not start: " + open(w + "/dbus.log").read())
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        env["NO_AT_BRIDGE"] = "0"
        self.start([self.found["at-spi-bus-launcher"], "--launch-immediately"], env=env,
                   stdout=open(w + "/at-spi.log", "w"), stderr=subprocess.STDOUT)

        def bus_up():
            done = self.run([self.found["dbus-send"], "--session", "--dest=org.a11y.Bus",
                             "--print-reply", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                            deadline=10)
            return done is not None and done.returncode == 0 and "unix:" in done.stdout
        if not poll(bus_up, START_DEADLINE):
            fail("the accessibility bus did not start: " + open(w + "/at-spi.log").read())
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})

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


class DisplayLost(Exception):
    """The studio could not reach the virtual screen (another one came and went)."""


class Events:
    """Accessibility events of the studio, as a screen reader receives them."""

    KINDS = ("object:property-change:accessible-name", "object:property-change:accessible-value",
             "object:value-changed", "object:text-changed")

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.seen = []  # (kind, role, name, text)
        pyatspi.Registry.registerEventListener(self.on_event, *self.KINDS)

    def on_event(self, event):
        try:
            source = event.source
            self.seen.append((event.type, source.getRoleName(), source.name or "",
                              current_text(source)))
        except Exception:  # noqa: BLE001 (an object that went away meanwhile)
            pass

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def mark(self):
        self.pump()
        return len(self.seen)

    def since(self, mark):
        return self.seen[mark:]


def find_app(pyatspi, session):
    def app():
        if session.moriva.poll() is not None:
            log = open(session.work + "/moriva.log").read()
            if "could not connect to display" in log:
                raise DisplayLost(log)
            fail("the studio ended: " + log)
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and (a.name or "").lower() == "moriva" and a.childCount > 0:
                return a
        return None
    found = poll(app, START_DEADLINE)
    if not found:
        fail("the studio did not appear on the accessibility bus")
    return found


def current_text(node):
    """What a screen reader reads as the control's current text: its text, else its value."""
    try:
        t = node.queryText().getText(0, -1)
        if t:
            return t
    except Exception:  # noqa: BLE001 (interfaces the object does not offer)
        pass
    try:
        return "%g" % node.queryValue().currentValue
    except Exception:  # noqa: BLE001
        return ""


def walk(node, depth, rows):
    import pyatspi
    role = node.getRoleName()
    name = node.name or ""
    try:
        description = node.description or ""
    except Exception:  # noqa: BLE001
        description = ""
    showing = node.getState().contains(pyatspi.STATE_SHOWING)
    rows.append((depth, role, name, description, current_text(node), showing))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, rows)


def read_tree(app):
    rows = []
    try:
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.getRoleName() == "frame":
                walk(window, 0, rows)
    except Exception:  # noqa: BLE001 (the tree changed while it was read: read again)
        return []
    return rows


def displays(rows):
    # The first label of a name: the displays come before the captions ("総時間" is
    # both the total time and its caption).
    found = {}
    for _, role, name, _, text, _ in rows:
        if name in DISPLAYS and role == "label" and name not in found:
            found[name] = text
    return found


def status_caption(rows):
    """The status panel's caption, as its accessible name ("" when none reads so)."""
    for _, _, name, _, _, _ in rows:
        if name.endswith(")") and ("中(" in name or "倍速(" in name):
            return name
    return ""


def announcer(rows):
    for _, role, name, _, text, _ in rows:
        if role == ANNOUNCER_ROLE:
            return text or name
    return None


def check_tree(rows):
    problems = []
    shown_displays = set()  # the first label of a name is the display, later ones captions
    for depth, role, name, description, text, showing in rows:
        print("%s%s | %s | %s | %s" % ("  " * depth, role, name, description, text))
        if showing and role in NAMED_ROLES and not name.strip() and role != "filler":
            problems.append("a %s without a name (text '%s')" % (role, text))
        described = role in DESCRIBED_ROLES or (name in DESCRIBED_NAMES and role != "label") \
            or (name in DISPLAYS and role == "label" and name not in shown_displays)
        if role == "label" and name in DISPLAYS:
            shown_displays.add(name)
        if showing and described and not description.strip():
            problems.append("the %s %s has no description" % (role, name))
    by_name = {name: description for _, role, name, description, _, _ in rows
               if role == "push button"}
    for name, expected in DESCRIPTIONS.items():
        if by_name.get(name) != expected:
            problems.append("the button %s is described as '%s', not '%s'"
                            % (name, by_name.get(name), expected))
    if announcer(rows) is None:
        problems.append("no announcement object (role %s)" % ANNOUNCER_ROLE)
    return problems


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
        events = Events(pyatspi)
        problems = []

        # The desk has shown the open book once every display reads what it should.
        def settled():
            rows = read_tree(app)
            seen = displays(rows)
            ok = all(n in seen and seen[n] and (not e or seen[n] == e)
                     for n, e in DISPLAYS.items())
            return rows if ok and announcer(rows) is not None else None
        rows = poll(settled, START_DEADLINE, events.pump) or read_tree(app)
        problems += check_tree(rows)
        seen = displays(rows)
        for name, expected in DISPLAYS.items():
            if name not in seen:
                problems.append("no display named %s" % name)
            elif not seen[name]:
                problems.append("display %s exposes no current text" % name)
            elif expected and seen[name] != expected:
                problems.append("display %s reads '%s', the desk shows '%s'"
                                % (name, seen[name], expected))
        if problems:
            fail("\n  ".join(["what a screen reader cannot read:"] + problems))

        # Keys go to the focused window, as a narrator's do.
        xdotool = found["xdotool"]
        window = poll(lambda: (session.run([xdotool, "search", "--onlyvisible", "--name",
                                            "^Moriva"]) or subprocess.CompletedProcess(
                                                [], 1, "", "")).stdout.split(), STEP_DEADLINE)
        if not window:
            fail("no studio window for xdotool")
        window = window[0]

        def focused():
            session.run([xdotool, "windowfocus", "--sync", window], deadline=10)
            done = session.run([xdotool, "getwindowfocus"], deadline=10)
            return done is not None and done.stdout.strip() == window
        if not poll(focused, STEP_DEADLINE):
            fail("the studio window does not take the keyboard focus")

        def press(key, until, what, again=True):
            """Presses key until until() holds; fails with what() after the deadline.
            A key that toggles nothing is pressed again every few seconds (a loaded
            machine can lose one while the window settles); others only once."""
            end = time.monotonic() + STEP_DEADLINE
            while True:
                session.run([xdotool, "key", "--clearmodifiers", key], deadline=10)
                result = poll(until, 4 if again else STEP_DEADLINE, events.pump)
                if result:
                    return result
                if not again or time.monotonic() >= end:
                    fail(what())

        # PLAY: the status reads 再生中(D), and the current time moves, told as a change.
        mark = events.mark()
        press("d", lambda: "再生中" in status_caption(read_tree(app)) or any(
            n.startswith("再生中") for _, _, n, _ in events.since(mark)),
            lambda: "the status panel does not read 再生中(D) after D (PLAY)")
        start = seen["現在時間"]
        moved = poll(lambda: displays(read_tree(app)).get("現在時間") not in (None, "", start)
                     and displays(read_tree(app)).get("現在時間"), STEP_DEADLINE, events.pump)
        if not moved:
            fail("the current time does not move while playing (reads %s)"
                 % displays(read_tree(app)).get("現在時間"))
        told = poll(lambda: [t for _, _, n, t in events.since(mark) if n == "現在時間" and t != start],
                    STEP_DEADLINE, events.pump)
        if not told:
            fail("the current time moved to %s, but no change event told a screen reader" % moved)
        playing = read_tree(app)
        print("while playing: 現在時間 | %s ; 現在フレーズ | %s ; 状態表示 | %s ; 操作結果 | %s"
              % (moved, displays(playing).get("現在フレーズ"), status_caption(playing) or "?",
                 announcer(playing)))
        print("heard while playing: " + " ; ".join(sorted({"%s %s" % (n, t) for _, _, n, t in
                                                           events.since(mark) if t})))

        # STOP, then IN: the announcement names the phrase that became IN.
        press("h", lambda: "停止中" in status_caption(read_tree(app)),
              lambda: "the status panel does not read 停止中(H) after H (STOP)")
        phrase = poll(lambda: displays(read_tree(app)).get("現在フレーズ"), STEP_DEADLINE,
                      events.pump)
        mark = events.mark()
        expected = "IN %s" % phrase
        said = press("q", lambda: [t for kind, role, n, t in events.since(mark)
                                   if role == ANNOUNCER_ROLE and t == expected],
                     lambda: "no announcement '%s' after Q (IN); the announcer reads '%s'"
                     % (expected, announcer(read_tree(app))), again=False)
        after = read_tree(app)
        print("after Q: 操作結果 | %s ; INフレーズ | %s" % (said[0], displays(after).get("INフレーズ")))
        if displays(after).get("INフレーズ") != phrase:
            fail("the IN display reads '%s' after IN on phrase %s"
                 % (displays(after).get("INフレーズ"), phrase))
        session.run([xdotool, "key", "q"], deadline=10)
        print("a11y-check: every control has a name and a description; every display reads "
              "its current text; PLAY moves the time; IN is announced")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
