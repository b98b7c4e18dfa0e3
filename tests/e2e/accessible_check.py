#!/usr/bin/env python3
# What a screen reader finds over AT-SPI: run by accessible.sh with the program up.
# Prints "ok - ..." or "not ok - ..." for each check; exits 1 when any failed.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = 0


def check(what, ok):
    global failures
    print(("ok - " if ok else "not ok - ") + what, flush=True)
    if not ok:
        failures += 1
    return ok


def wait_for(find, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = find()
            if found:
                return found
        except Exception:
            pass
        time.sleep(0.1)
    return None


events = []


def record(event):
    events.append((event.type, event.source.name if event.source else ""))


def wait_for_event(kind, name, seconds=10):
    """Serves the bus until an event of that kind from an object of that name has come."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        if any(t.startswith(kind) and n == name for t, n in events):
            return True
        time.sleep(0.02)
    return False


def children(node, role=None):
    return [c for c in node if c is not None and (role is None or c.getRole() == role)]


def has(node, state):
    return node.getState().contains(state)


# Listen from the start: the program's bridge learns of a listener from the registry, on
# another connection than the one that brings the action; registered just before the click, an
# event could go out before the bridge knew anyone wanted it.
pyatspi.Registry.registerEventListener(record, "window:activate", "window:deactivate",
                                       "object:state-changed:focused")
desktop = pyatspi.Registry.getDesktop(0)
app = wait_for(lambda: next((a for a in desktop if a and a.name == "蓝砂纪礼包大全"), None))
if not check("the application 蓝砂纪礼包大全 is on the bus", app is not None):
    sys.exit(1)
frame = wait_for(lambda: next((c for c in children(app, pyatspi.ROLE_FRAME)
                               if c.name == "蓝砂纪礼包大全"), None))
if not check("its frame 蓝砂纪礼包大全", frame is not None):
    sys.exit(1)
check("with four labels", len(children(frame, pyatspi.ROLE_LABEL)) == 4)
buttons = children(frame, pyatspi.ROLE_PUSH_BUTTON)
check("and the button 单击我获取礼包",
      len(buttons) == 1 and buttons[0].name == "单击我获取礼包")
action = buttons[0].queryAction()
check("whose one action is click", action.nActions == 1 and action.getName(0) == "click")
check("the frame is active", has(frame, pyatspi.STATE_ACTIVE))
action.doAction(0)
check("opening it is announced: window:activate from 部分礼包仅供参考",
      wait_for_event("window:activate", "部分礼包仅供参考"))
check("and the main window's deactivation",
      wait_for_event("window:deactivate", "蓝砂纪礼包大全"))
dialog = wait_for(lambda: next(iter(children(app, pyatspi.ROLE_DIALOG)), None))
if not check("the click opens a dialog", dialog is not None):
    sys.exit(1)
check("named 部分礼包仅供参考", dialog.name == "部分礼包仅供参考")
check("modal and active",
      has(dialog, pyatspi.STATE_MODAL) and wait_for(lambda: has(dialog, pyatspi.STATE_ACTIVE)))
expected = [
    "微信礼包",
    "打开微信，添加蓝砂纪微信公众号！即可领取，目前有国庆礼包 tfhmzc 具体以当前官方微信为准",
    "手机APP礼包",
    "可手机安装 九游 大手礼包 手游礼包大全  等等  可以百度搜索  不一一列举",
    "手机平台礼包",
    "蓝砂纪平台众多！ 每个平台几乎有自己的礼包可以领取！ 还有一些手机礼包通用！例如OPPO 兑换码所有版本通用",
    "另",
    "本人诚信代充蓝砂纪元宝 首冲42折  后续44折  可进群询问信誉，也可以前往 58 59 35 75 76 等区询问棠棠代充信誉",
    "淘宝店铺后续开通中  敬请期待！",
    "如有不懂，欢迎大家进群或者添加我好友交流",
    "QQ 1357924680    群246813579",
]
names = [c.name for c in children(dialog, pyatspi.ROLE_LABEL)]
check("its eleven labels, top to bottom, as shown", names == expected)
check("the main window's contents are insensitive",
      wait_for(lambda: not any(has(c, pyatspi.STATE_SENSITIVE) for c in children(frame))))
subprocess.run(["xdotool", "key", "Escape"], check=False)
check("Esc closes the dialog", wait_for(lambda: not children(app, pyatspi.ROLE_DIALOG)))
check("the main window is active again", wait_for(lambda: has(frame, pyatspi.STATE_ACTIVE)))
check("and announced as such", wait_for_event("window:activate", "蓝砂纪礼包大全"))
check("the focus is announced on the button",
      wait_for_event("object:state-changed:focused", "单击我获取礼包"))
check("and its contents sensitive",
      wait_for(lambda: all(has(c, pyatspi.STATE_SENSITIVE) for c in children(frame))))
sys.exit(1 if failures else 0)
