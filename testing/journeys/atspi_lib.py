"""Finding and working the program's controls over the accessibility bus (AT-SPI), by role and name.

Qt exposes no object names there, so controls are found by role and accessible name, in a walk
that skips every subtree that is not showing.
"""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

APPLICATION = "Kordel Call Center"


def app_named(name=APPLICATION, pid=None, timeout=30.0):
    end = time.monotonic() + timeout
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            try:
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_name() == name and (pid is None or app.get_process_id() == pid):
                    return app
            except GLib.GError:
                continue
        if time.monotonic() > end:
            raise TimeoutError(f"no application {name!r} (pid {pid}) on the accessibility bus")
        time.sleep(0.1)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def find_all(root, role=None, name=None, pred=None):
    """Depth-first over showing nodes: a subtree that is not showing is skipped."""
    found, stack = [], [root]
    while stack:
        node = stack.pop()
        try:
            if node is None or (node is not root and not showing(node)):
                continue
            if (role is None or node.get_role_name() == role) and (name is None or _matches(node.get_name(), name)) \
                    and (pred is None or pred(node)):
                found.append(node)
            stack.extend(node.get_child_at_index(i) for i in reversed(range(node.get_child_count())))
        except GLib.GError:
            continue  # gone while we walked
    return found


def _matches(actual, wanted):
    return wanted(actual) if callable(wanted) else actual == wanted


def wait_for(root, timeout=20.0, **query):
    end = time.monotonic() + timeout
    while True:
        found = find_all(root, **query)
        if found:
            return found[0]
        if time.monotonic() > end:
            raise TimeoutError(f"nothing matched {query} in {timeout} s")
        time.sleep(0.1)


def wait_gone(root, timeout=20.0, **query):
    end = time.monotonic() + timeout
    while find_all(root, **query):
        if time.monotonic() > end:
            raise TimeoutError(f"{query} still shows after {timeout} s")
        time.sleep(0.1)


def wait_until(check, what, timeout=20.0, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError(f"{what}: not within {timeout} s")
        time.sleep(interval)


def actions(node):
    return [Atspi.Action.get_action_name(node, k) for k in range(node.get_n_actions())]


def do_action(node, wanted):
    names = actions(node)
    if wanted not in names:
        raise LookupError(f"{node.get_role_name()} {node.get_name()!r} has no action {wanted!r} (it has {names})")
    return node.do_action(names.index(wanted))


def press(root, name, role="push button", timeout=20.0):
    node = wait_for(root, role=role, name=name, timeout=timeout, pred=enabled)
    do_action(node, "Press")
    return node


def enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def checked(node):
    return node.get_state_set().contains(Atspi.StateType.CHECKED)


def description(node):
    try:
        return node.get_description() or ""
    except GLib.GError:
        return ""


def text_of(node):
    try:
        return node.get_text(0, node.get_character_count())
    except GLib.GError:
        return ""


def set_text(field, value, timeout=5.0):
    """Sets a field's text through the editable-text interface, as a screen reader or an input method
    does, and waits until it reads back (a password field reads back only its length)."""
    field.set_text_contents(value)
    secret = field.get_role_name() == "password text"
    wait_until(lambda: field.get_character_count() == len(value) if secret else text_of(field) == value,
               f"the field {field.get_name()!r} did not take {value!r}", timeout, 0.02)


def sign_in(app, login, password, timeout=30.0):
    set_text(wait_for(app, role="text", name="Логин", timeout=timeout), login)
    set_text(wait_for(app, role="password text", name="Пароль"), password)
    press(app, "Войти")
    # Only the signed-in workspace has the footer's diagnostics button.
    return wait_for(app, role="push button", name="Диагностика SIP и приложения", timeout=timeout)


def sip_registered(app):
    """The footer's SIP segment says so in its description."""
    return bool(find_all(app, pred=lambda n: description(n).endswith("SIP: registered")))


def sign_out(app, timeout=20.0):
    do_action(wait_for(app, role="push button", pred=lambda n: description(n) == "Статус пользователя"), "Press")
    do_action(wait_for(app, role="menu item", name="Выйти", timeout=timeout), "Press")
    return wait_for(app, role="push button", name="Войти", timeout=timeout)
