#!/usr/bin/python3
"""Parvix as a screen reader sees it: the built program started from its folder as a user starts
it, on a private D-Bus session with the accessibility bus, and read and worked from this second
process through AT-SPI (pyatspi), as Orca would:

- the tree: the main window a frame; each caption a label; each field `text`, labelled by its
  caption, with its text as its value; each button a push button with its caption;
- values put into the fields through EditableText (one longer than a GtkEntry holds), their
  buttons pressed through their actions, every field read back, and the trace on standard output;
- a field that holds no number: the failure hint is announced (a tool tip or an alert shows)
  and says the line that standard error gets;
- About pressed through its action: the About window a frame, the notice an alert or a dialog,
  dismissed through its button;
- on X11 only: full-width digits typed through GTK's own input method (Ctrl+Shift+U, the code,
  space) with xdotool go into the field, and "Bits To Bytes" accepts them.

Usage: screen_reader.py [--wayland] PATH/TO/parvix

By default the program runs on an Xvfb of its own with openbox; with --wayland under weston's
headless backend with no X server at all, where it must draw on Wayland (there is no keyboard
there, so the input method part is left out).

Needs Debian's /usr/bin/python3 with python3-pyatspi, dbus, at-spi2-core, Xvfb, openbox,
xdotool, x11-utils, weston and iproute2.
"""

import argparse
import collections
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from checks import check, failures  # noqa: E402  (after the path to it)
from accessibility import AccessibilityBus  # noqa: E402
from desktop import Display, Wayland  # noqa: E402
from parvix_window import ABOUT_TITLE, BANNER, MAIN_TITLE, NOTICE_TITLE, trace  # noqa: E402
from program import BrowserStandIns, Recorded, browser_requests, environment_with, wait_for  # noqa: E402

LABELS = ["Parvix v1.0", "By: Jorvane", "Parvix.example", "Bits", "Bytes", "KB's", "MB's", "GB's"]
BUTTONS = ["Convert", "Clear", "Bits To Bytes", "Bytes To KB", "Kb To MB", "Mb To Gb", "About"]
# Each size field by its caption, in the order of the window.
FIELDS = ["Bits", "Bytes", "KB's", "MB's", "GB's"]
# The interior position of the Bits field, for the pointer on X11.
BITS_SPOT = (60, 50)


class Parvix(Recorded):
    """The program started from its folder (program.py), HOME in a fresh folder, stand-in
    browsers first on PATH that record what they are asked to open, and standard output and
    error in files."""

    def __init__(self, program, work, environment):
        home = work / "home"
        home.mkdir()
        stand_ins = BrowserStandIns(work)
        self.requests = stand_ins.requests
        environment = dict(environment, HOME=str(home), PATH=stand_ins.first_on(environment.get("PATH")),
                           # GTK's own input method, whatever the machine's settings are.
                           GTK_IM_MODULE="gtk-im-context-simple")
        super().__init__([program], program.parent, environment, work, "parvix")

    def browser_requests(self):
        return browser_requests(self.requests)


# What a screen reader heard: the event's kind, and the role and name of the object it came
# from (the object itself too).
Event = collections.namedtuple("Event", "kind role name detail source")


class Reader:
    """What a screen reader reaches of one process through AT-SPI: its objects, and the events
    that make a screen reader speak (a window or a tool tip that shows)."""

    EVENTS = ("window:create", "object:state-changed:showing")

    def __init__(self, pyatspi, pid):
        self.pyatspi = pyatspi
        self.pid = pid
        from gi.repository import Atspi, GLib  # as pyatspi itself does
        self.main_context = GLib.MainContext.default()
        self.events = []
        self.listener = Atspi.EventListener.new(self._hear)
        for kind in self.EVENTS:
            self.listener.register(kind)

    def _hear(self, event):
        try:
            if event.source.get_process_id() == self.pid:
                self.events.append(Event(event.type, event.source.get_role(), event.source.get_name(),
                                         event.detail1, event.source))
        except Exception:  # an object gone before its event was read
            pass

    def heard(self, roles, seconds):
        """The events so far, waiting up to the time for one from an object of these roles."""
        def one():
            while self.main_context.iteration(False):
                pass
            return any(event.role in roles for event in self.events)
        wait_for(one, seconds, 0.05)
        return self.events

    def application(self):
        for application in self.pyatspi.Registry.getDesktop(0):
            try:
                if application is not None and application.get_process_id() == self.pid:
                    return application
            except Exception:  # an application that left the bus meanwhile
                continue
        return None

    def everything(self):
        """Every accessible object of the program, depth first, its windows included."""
        found = []
        def walk(accessible):
            if accessible is None:
                return
            found.append(accessible)
            for child in accessible:
                walk(child)
        application = self.application()
        if application is not None:
            walk(application)
        return found

    def find(self, role, name=None, seconds=10.0):
        """The first showing object of that role (and name) that appears within the time."""
        def search():
            for accessible in self.everything():
                if accessible.getRole() == role and (name is None or accessible.name == name) \
                        and self.showing(accessible):
                    return accessible
            return None
        return wait_for(search, seconds, 0.2)

    def showing(self, accessible):
        return accessible.getState().contains(self.pyatspi.STATE_SHOWING)

    def labelled_by(self, accessible):
        """The names of the objects that label this one."""
        names = []
        for relation in accessible.getRelationSet():
            if relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY:
                names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return names

    @staticmethod
    def text(accessible):
        return accessible.queryText().getText(0, -1)

    def press(self, button):
        """Runs the button's action ("click", else its first) as a screen reader does."""
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("click") if "click" in names else 0)

    @staticmethod
    def replace_text(field, text):
        """Empties the field and puts the text in through EditableText, as a screen reader
        (or a braille display) types; the length is counted in bytes of UTF-8."""
        editable = field.queryEditableText()
        editable.deleteText(0, field.queryText().characterCount)
        editable.insertText(0, text, len(text.encode()))


def main():
    parser = argparse.ArgumentParser(description="Reads and works Parvix through AT-SPI.")
    parser.add_argument("--wayland", action="store_true",
                        help="under weston's headless backend, with no X server")
    parser.add_argument("program", type=Path)
    arguments = parser.parse_args()
    program = arguments.program.resolve()

    work = Path(tempfile.mkdtemp(prefix="parvix-screen-reader-"))
    try:
        with AccessibilityBus() as bus:
            bus.use_here()
            import pyatspi  # only now: it connects to the bus of this process's environment
            with (Wayland() if arguments.wayland else Display()) as screen:
                parvix = Parvix(program, work, environment_with(bus, screen))
                try:
                    if arguments.wayland:
                        check(wait_for(lambda: screen.connected(parvix.pid), 30, 0.2),
                              "with no X server, the program draws on Wayland: it is weston's client")
                    run(Reader(pyatspi, parvix.pid), parvix, screen, arguments.wayland)
                finally:
                    parvix.stop()
    finally:
        if failures:
            print(f"output kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


def run(reader, parvix, screen, wayland):
    pyatspi = reader.pyatspi
    main_window = reader.find(pyatspi.ROLE_FRAME, MAIN_TITLE, 30)
    check(main_window is not None, f"the main window is a frame named {MAIN_TITLE!r}")
    if main_window is None:
        print(f"standard error: {parvix.err()!r}")
        return

    # The tree, as a screen reader's review of the window finds it.
    inside = [accessible for accessible in reader.everything() if reader.showing(accessible)]
    # Each once; on Wayland GTK draws the title bar itself, and its title and close button
    # are a label and a push button too.
    def once_each(role, wanted):
        names = [accessible.name for accessible in inside if accessible.getRole() == role]
        return all(names.count(name) == 1 for name in wanted), names
    found, names = once_each(pyatspi.ROLE_LABEL, LABELS)
    check(found, f"each caption and the three lines at the foot are labels, once each: {names}")
    found, names = once_each(pyatspi.ROLE_PUSH_BUTTON, BUTTONS)
    check(found, f"each button is a push button with its caption, once each: {names}")
    texts = [accessible for accessible in inside if accessible.getRole() == pyatspi.ROLE_TEXT]
    fields = {}
    for accessible in texts:
        for caption in reader.labelled_by(accessible):
            fields[caption] = accessible
    check(len(texts) == 5 and sorted(fields) == sorted(FIELDS),
          f"five fields of role text, each labelled by its caption: "
          f"{[(t.name, reader.labelled_by(t)) for t in texts]}")
    if sorted(fields) != sorted(FIELDS):
        return
    check(all(fields[caption].name in ("", caption) for caption in FIELDS),
          f"no field is named other than by its caption: {[fields[c].name for c in FIELDS]}")
    check(all(fields[caption].queryEditableText() is not None for caption in FIELDS),
          "every field is editable through EditableText")
    check([reader.text(fields[caption]) for caption in FIELDS] == [""] * 5,
          "every field is empty at start")

    def values():
        return [reader.text(fields[caption]) for caption in FIELDS]

    def button(caption):
        return reader.find(pyatspi.ROLE_PUSH_BUTTON, caption)

    # Conversions, typed and pressed as a screen reader does; each row goes on from the fields
    # that the rows before it left.
    for caption, typed, pressed, expected in conversions():
        reader.replace_text(fields[caption], typed)
        check(reader.text(fields[caption]) == typed,
              f"EditableText puts {typed[:20]!r} ({len(typed)} characters) into the {caption} field")
        reader.press(button(pressed))
        got = wait_for(lambda: values() if values() == expected else None, 10, 0.1) or values()
        check(got == expected, f"after {pressed} every field reads back {shorten(expected)}: {shorten(got)}")
    first = BANNER + trace(1000000, 125000, 122, 0, 0)
    check(parvix.out().startswith(first),
          f"the banner, then the first conversion's trace: {parvix.out()[:len(first)]!r}")

    what_went(reader, fields["Bytes"])
    failure_hint(reader, parvix, fields, button)
    about(reader, parvix, button, ("Close",) if wayland else ())
    if not wayland:
        full_width_input(reader, screen, fields, button, values)


def conversions():
    """(field, text typed into it, button pressed, what the five fields then hold), in order."""
    # More digits than a GtkEntry holds (65,535); random, with a seed that a failure reproduces.
    digits = random.Random(24).choices("0123456789", k=100_000)
    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)  # Python's own guard against long decimal texts
    long_value = int("9" + "".join(digits))
    return [
        ("Bits", "1,000,000", "Bits To Bytes", ["1000000", "125000", "122", "", ""]),
        ("Bytes", "5,000,000,000", "Bytes To KB", ["40000000000", "5,000,000,000", "4882812", "4768", "4"]),
        # MB and GB floor towards minus infinity; the MB field keeps what was typed.
        ("MB's", "-1", "Mb To Gb", ["-8388608", "-1048576", "-1024", "-1", "-1"]),
        ("Bits", f"{long_value:,}", "Bits To Bytes",
         [str(long_value), str(long_value // 8), str(long_value // 8192), "-1", "-1"]),
    ]


def shorten(values):
    return [value if len(value) <= 40 else f"{value[:20]}...({len(value)} characters)" for value in values]


def what_went(reader, field):
    """Edits through EditableText: a screen reader hears of each removal with the text that
    went, as it was, at its offset in characters; the field keeps what it held before."""
    from gi.repository import Atspi
    before = reader.text(field)
    heard = []
    def hear(event):
        try:
            if event.source.get_process_id() == reader.pid:
                heard.append((event.detail1, event.detail2, event.any_data))
        except Exception:  # an object gone before its event was read
            pass
    listener = Atspi.EventListener.new(hear)
    listener.register("object:text-changed:delete")
    editable = field.queryEditableText()
    # (text put in, from, to, the removal heard): ASCII, full-width digits, everything.
    cases = [("1,024", 1, 4, (1, 3, ",02")),
             ("\uff11\uff12\uff13", 1, 2, (1, 1, "\uff12")),
             ("98765", 0, 5, (0, 5, "98765"))]
    for text, start, end, expected in cases:
        reader.replace_text(field, text)
        heard.clear()
        editable.deleteText(start, end)
        # Events come in order: the last one heard is the deletion's (those of the text put in
        # may come before it).
        def last():
            while reader.main_context.iteration(False):
                pass
            return heard[-1] if heard and heard[-1] == expected else None
        got = wait_for(last, 5, 0.05) or (heard[-1] if heard else None)
        shown = got if got is None or len(got[2]) <= 40 else (*got[:2], f"{got[2][:20]}...")
        check(got == expected, f"deleting {start}..{end} of {text!r} is heard as {expected}: {shown}")
    listener.deregister("object:text-changed:delete")
    reader.replace_text(field, before)


def failure_hint(reader, parvix, fields, button):
    """Text that is no number: the command fails, standard error gets one line, and a screen
    reader hears the same line, from a tool tip or an alert."""
    pyatspi = reader.pyatspi
    errors_before = parvix.err()
    reader.replace_text(fields["KB's"], "12k")
    reader.heard((), 0)
    reader.events.clear()
    reader.press(button("Kb To MB"))
    roles = (pyatspi.ROLE_TOOL_TIP, pyatspi.ROLE_ALERT)
    events = reader.heard(roles, 5)
    shown = [event for event in events if event.role in roles and event.kind in
             ("window:create", "object:state-changed:showing") and (event.detail or event.kind == "window:create")]
    check(shown, f"the failure is announced: a tool tip or an alert shows (events: {events})")
    line = wait_for(lambda: parvix.err()[len(errors_before):].strip(), 5)
    check(line and "\n" not in line, f"one line on standard error: {line!r}")
    if not shown:
        return
    # What a screen reader speaks of it: its name, or its text, or its labels'.
    announced = shown[0].source
    heard = [shown[0].name]
    try:
        heard.append(announced.get_description())
        heard += [accessible.name for accessible in _subtree(announced)]
        if "Text" in pyatspi.listInterfaces(announced):
            heard.append(Reader.text(announced))
    except Exception as error:  # gone again already: its name in the event is what was heard
        print(f"note: the tool tip or alert is gone: {error}")
    check(any(line and line in text for text in heard if text),
          f"the tool tip or alert says what standard error says: {heard}")


def _subtree(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from _subtree(child)


def about(reader, parvix, button, title_bar):
    """About through its action: an About window that is a frame, the notice an alert or a
    dialog; dismissed through its button, it sends the browser to the site. `title_bar`: the
    buttons of a title bar that GTK draws itself (on Wayland), which the notice has as well."""
    pyatspi = reader.pyatspi
    # The notice waits in the button's command: press it from a second process, so that this
    # one does not wait on a command that waits on it.
    presser = subprocess.Popen(
        [sys.executable, "-c", f"""
import pyatspi
for application in pyatspi.Registry.getDesktop(0):
    if application is not None and application.get_process_id() == {reader.pid}:
        break
def walk(accessible):
    for child in accessible:
        if child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name == "About":
            action = child.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("click") if "click" in names else 0)
            return True
        if walk(child):
            return True
    return False
walk(application)
"""], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        about_window = reader.find(pyatspi.ROLE_FRAME, ABOUT_TITLE, 10)
        check(about_window is not None, f"the About window is a frame named {ABOUT_TITLE!r}")
        notice = reader.find(pyatspi.ROLE_ALERT, NOTICE_TITLE, 10) or \
            reader.find(pyatspi.ROLE_DIALOG, NOTICE_TITLE, 1)
        check(notice is not None, f"the notice is an alert or a dialog named {NOTICE_TITLE!r}")
        if about_window is not None:
            labels = [a.name for a in _subtree(about_window) if a.getRole() == pyatspi.ROLE_LABEL]
            check("Parvix v1.0" in labels and "By: Jorvane" in labels and "Parvix.example" in labels,
                  f"the About window's labels: {labels}")
        if notice is None:
            return
        heard = " ".join(a.name for a in _subtree(notice) if a.getRole() == pyatspi.ROLE_LABEL)
        check("Parvix V1.0 is a TEST version and there are bugs." in heard,
              f"the notice's message is a label in it: {heard[:80]!r}")
        check(parvix.browser_requests() == [], "no browser request while the notice shows")
        dismiss = [a for a in _subtree(notice) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                   and a.name not in title_bar]
        check(len(dismiss) == 1, f"the notice has one button: {[a.name for a in dismiss]}")
        if dismiss:
            reader.press(dismiss[0])
            check(wait_for(lambda: parvix.browser_requests() == ["xdg-open https://parvix.example"], 10),
                  f"once dismissed, the browser is asked for the site: {parvix.browser_requests()}")
            check(wait_for(lambda: reader.find(pyatspi.ROLE_FRAME, ABOUT_TITLE, 0) is not None
                           and reader.find(pyatspi.ROLE_ALERT, NOTICE_TITLE, 0) is None
                           and reader.find(pyatspi.ROLE_DIALOG, NOTICE_TITLE, 0) is None, 5),
                  "the notice goes; the About window stays")
    finally:
        try:
            presser.wait(timeout=30)
        except subprocess.TimeoutExpired:
            presser.kill()
            presser.wait()


def full_width_input(reader, screen, fields, button, values):
    """Full-width digits and comma through GTK's own input method: Ctrl+Shift+U, the code,
    space, with real key presses on the X server."""
    env = dict(os.environ, DISPLAY=screen.name)
    def xdotool(*arguments):
        return subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True,
                              timeout=30).stdout.strip()
    found = xdotool("search", "--onlyvisible", "--name", "^File Size Measurement Converter")
    window = found.split()[0] if found else None
    check(window is not None, "the main window is on the X server")
    if window is None:
        return
    reader.replace_text(fields["Bits"], "")
    for _ in range(5):
        xdotool("windowactivate", "--sync", window)
        xdotool("mousemove", "--window", window, str(BITS_SPOT[0]), str(BITS_SPOT[1]), "click", "1")
        time.sleep(0.3)
        if fields["Bits"].getState().contains(reader.pyatspi.STATE_FOCUSED):
            break
    check(fields["Bits"].getState().contains(reader.pyatspi.STATE_FOCUSED),
          "a click gives the Bits field the keyboard")
    full_width = "\uff11\uff0c\uff10\uff12\uff14"  # "１，０２４"
    for character in full_width:
        xdotool("key", "--delay", "80", "ctrl+shift+u")
        xdotool("type", "--delay", "80", f"{ord(character):x}")
        xdotool("key", "--delay", "80", "space")
    typed = wait_for(lambda: reader.text(fields["Bits"]) == full_width, 5)
    check(typed, f"the input method puts {full_width!r} into the Bits field: {reader.text(fields['Bits'])!r}")
    reader.press(button("Bits To Bytes"))
    expected = ["1024", "128", "0", "-1", "-1"]
    got = wait_for(lambda: values() if values() == expected else None, 10, 0.1) or values()
    check(got == expected, f"Bits To Bytes accepts the full-width value: {got}")


if __name__ == "__main__":
    sys.exit(main())
