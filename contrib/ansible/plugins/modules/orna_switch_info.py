#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: orna_switch_info
short_description: Reads an ORNA16 or ORNA12 switch's identity, status and settings
version_added: "1.0.0"
description:
  - Reads the switch without changing anything and returns what it is (model,
    firmware, unit), how it is doing (each port's link, speed, duplex, signal code
    and fault; trunk groups; the fault relay) and every setting by name, in the
    words the I(settings) of M(orna.switch.orna_switch) takes.
  - Runs C(ornactl --json status), C(ornactl --json backup) into a temporary file
    and C(ornactl --json show) of it.
extends_documentation_fragment:
  - orna.switch.line
author:
  - ORNA Configurator developers
"""

EXAMPLES = r"""
- name: Read the switch
  orna.switch.orna_switch_info:
    port: /dev/ttyUSB0
    unit: 1

- name: Relay time as the switch has it
  ansible.builtin.debug:
    msg: "{{ ansible_facts.orna_switch.settings['relay.time'] }}"
"""

RETURN = r"""
ansible_facts:
  description: Facts about the switch.
  returned: always
  type: dict
  contains:
    orna_switch:
      description: The switch.
      type: dict
      contains:
        model:
          description: The model.
          type: str
          sample: ORNA12
        model_code:
          description: The model code the switch reports.
          type: int
          sample: 5
        firmware:
          description: The firmware version.
          type: str
          sample: "1.3"
        unit:
          description: The unit address it answers at.
          type: int
          sample: 2
        port:
          description: The line it was read on.
          type: str
          sample: /dev/ttyUSB0
        status:
          description: The live status as C(ornactl --json status) gives it, without
            the identity fields.
          type: dict
        settings:
          description: Every setting by name, in the words C(ornactl set) takes.
          type: dict
          sample: {"port3.speed": "auto", "relay.time": "30"}
        settings_text:
          description: Every setting in the dialogs' own words.
          type: dict
          sample: {"port3.speed": "Auto-Negotiate", "relay.time": "30 secs"}
"""

import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.orna.switch.plugins.module_utils.ornactl import (
    LINE_ARGUMENT_SPEC,
    Ornactl,
)

IDENTITY = ("model", "model_code", "firmware", "firmware_code", "unit")


def main():
    module = AnsibleModule(argument_spec=dict(LINE_ARGUMENT_SPEC), supports_check_mode=True)
    ornactl = Ornactl(module)
    status = ornactl.run(["status"])
    facts = dict((key, status.get(key)) for key in IDENTITY)
    facts["port"] = module.params["port"]
    facts["status"] = dict((key, value) for key, value in status.items() if key not in IDENTITY)
    folder = tempfile.mkdtemp(prefix="orna_switch_info.")
    try:
        record = os.path.join(folder, "switch.onc")
        ornactl.run(["backup", record])
        shown = ornactl.run(["show", record])
    finally:
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        os.rmdir(folder)
    facts["settings"] = dict((s["name"], s["value"]) for s in shown.get("settings", []))
    facts["settings_text"] = dict((s["name"], s["text"]) for s in shown.get("settings", []))
    module.exit_json(changed=False, ansible_facts=dict(orna_switch=facts))


if __name__ == "__main__":
    main()
