# -*- coding: utf-8 -*-
# The options every module of this collection takes to reach a switch.
from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  port:
    description:
      - The switch's line, as C(ornactl -p) takes it, on the host the module runs on.
      - C(COM1) to C(COM4), a device path such as C(/dev/ttyUSB0) or
        C(/dev/serial/by-id/...), or a network line where ornactl supports one.
    type: str
    required: true
  unit:
    description:
      - The switch's Modbus unit address (1 to 247).
      - Required on a line with several switches. Without it the switch is
        identified at unit 0 and the address it answers with is used.
    type: int
  timeout:
    description:
      - How long to wait for a reply beyond its time on the line, in milliseconds
        (C(ornactl --timeout)); ornactl's default is 250.
    type: int
  ornactl_path:
    description:
      - The ornactl program to run. Default the C(ornactl) found on the C(PATH).
    type: path
notes:
  - The modules run C(ornactl --json) on the host that has the line and speak
    no Modbus themselves; ornactl must be installed there.
  - "Switches that share one line can only be spoken to one at a time: run their
    tasks with C(throttle: 1) or C(serial: 1)."
"""
