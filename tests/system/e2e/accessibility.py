"""The program as a screen reader sees it, over AT-SPI: find elements by their accessible
names, read texts, press buttons. Needs DBUS_SESSION_BUS_ADDRESS of the desktop in this
process's environment before the first call.
"""
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from .desktop import Failure, wait_for  # noqa: E402

_initialised = False


def _init():
    global _initialised
    if not _initialised:
        Atspi.init()
        _initialised = True


class Element:
    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.get_name() or ""

    @property
    def description(self):
        return self.accessible.get_description() or ""

    @property
    def role(self):
        return self.accessible.get_role_name() or ""

    def showing(self):
        states = self.accessible.get_state_set()
        return states.contains(Atspi.StateType.SHOWING)

    def actions(self):
        action = self.accessible.get_action_iface()
        if action is None:
            return []
        return [action.get_action_name(i) for i in range(action.get_n_actions())]

    def do(self, name):
        action = self.accessible.get_action_iface()
        for i in range(action.get_n_actions() if action else 0):
            if action.get_action_name(i) == name:
                action.do_action(i)
                return
        raise Failure(f"'{self.name}' ({self.role}) has no action {name}: {self.actions()}")

    def press(self):
        self.do("Press")

    def __repr__(self):
        return f"<{self.role} {self.name!r}>"


class Application:
    """The program with the given process id on the accessibility bus."""

    def __init__(self, pid, limit=20.0):
        _init()
        self.pid = pid
        self.root = wait_for(self._find_root, limit=limit, what="the program on the accessibility bus")

    def _find_root(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is not None and application.get_process_id() == self.pid:
                application.set_cache_mask(Atspi.Cache.NONE)
                if application.get_child_count() > 0:
                    return application
        return None

    def elements(self):
        """Every element, depth first, in the order of the tree."""
        found = []
        stack = [self.root]
        while stack:
            accessible = stack.pop()
            try:
                count = accessible.get_child_count()
                children = [accessible.get_child_at_index(i) for i in range(count)]
            except gi.repository.GLib.Error:
                continue  # gone while walking
            for child in reversed(children):
                if child is not None:
                    found.append(Element(child))
                    stack.append(child)
        return found

    def texts(self):
        """Every name and description the program exposes."""
        result = []
        for element in self.elements():
            try:
                result += [element.name, element.description]
            except gi.repository.GLib.Error:
                pass
        return [text for text in result if text]

    def find_all(self, name=None, role=None, starts=None, showing=True):
        """Elements that match every criterion given; by default only those on the screen."""
        result = []
        for element in self.elements():
            try:
                if (role is None or element.role == role) and (name is None or element.name == name) \
                        and (starts is None or element.name.startswith(starts)) \
                        and (not showing or element.showing()):
                    result.append(element)
            except gi.repository.GLib.Error:
                continue  # gone while looking
        return result

    def find(self, **criteria):
        found = self.find_all(**criteria)
        return found[0] if found else None

    def wait_for_element(self, limit=20.0, **criteria):
        return wait_for(lambda: self.find(**criteria), limit=limit, what=f"an element {criteria}", interval=0.1)

    def press(self, name, limit=20.0):
        self.wait_for_element(name=name, limit=limit).press()

    def dump(self):
        def line(element):
            try:
                shown = "" if element.showing() else " (not showing)"
                return f"{element.role}: {element.name!r} / {element.description!r}{shown}"
            except gi.repository.GLib.Error:
                return "(gone)"
        return "\n".join(line(element) for element in self.elements())
