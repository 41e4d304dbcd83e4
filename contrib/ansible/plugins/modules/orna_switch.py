#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: orna_switch
short_description: Keeps an ORNA16 or ORNA12 switch's settings in a wanted state
version_added: "1.0.0"
description:
  - Brings the settings named in I(settings) to the values given and leaves every
    other setting alone. Only what differs is written, each settings dialog's
    frame as the configurator sends it; the acknowledgements and the read-back are
    checked. A second run with the same settings changes nothing and reports ok.
  - Runs C(ornactl apply switch -) with the wanted state on its standard input.
    Everything is checked before anything is written; a name the model does not
    have, a value out of range or another model fails the task with ornactl's
    reason and exit code, and nothing is written.
  - Supports check mode (the switch is read and compared, nothing written) and diff
    mode (the change as a unified diff of the settings, in the dialogs' words).
extends_documentation_fragment:
  - orna.switch.line
options:
  settings:
    description:
      - Setting names and values in the words of C(ornactl set) and C(ornactl show),
        for example C(port3.speed=100-full), C(relay.time=30), C(vlan.mode=none).
        C(ornactl set --list ORNA16) lists them all.
      - A YAML boolean (unquoted C(on), C(off), C(yes), C(no), C(true), C(false))
        is taken as the word C(on) or C(off); numbers as their digits.
    type: dict
    default: {}
  model:
    description:
      - The model these settings are for, C(ORNA16) or C(ORNA12). A switch of the
        other model fails the task and nothing is written.
    type: str
  save:
    description:
      - Save the settings to the switch's non-volatile memory once they are written
        and read back. Only done when something was written.
    type: bool
    default: false
  backup:
    description:
      - Before anything is written, read the switch's settings into a C(.onc) file
        (the configurator's file, as C(ornactl backup) writes it) on the host the
        module runs on; its path is returned as I(backup_path). C(ornactl restore
        FILE) puts the switch back as it was. Taken in check mode too.
    type: bool
    default: false
  backup_options:
    description:
      - Where the backup goes. Used only with I(backup=true).
    type: dict
    suboptions:
      dir_path:
        description:
          - The folder, made when missing. Default the C(backup) folder beside the
            playbook (the action plugin fills it in).
        type: path
      filename:
        description:
          - The file's name, ending in C(.onc). Default
            C(<inventory_hostname>_config.<YYYY-MM-DD@HH:MM:SS>.onc).
        type: str
author:
  - ORNA Configurator developers
"""

EXAMPLES = r"""
- name: Port 3 at 100 Mbps full duplex, relay after 30 s, saved
  orna.switch.orna_switch:
    port: /dev/ttyUSB0
    unit: 1
    model: ORNA16
    settings:
      port3.speed: 100-full
      port3.flow-control: on
      relay.time: 30
    save: true
    backup: true
    backup_options:
      dir_path: /var/backups/orna
  register: result

- name: Show what would change, write nothing
  orna.switch.orna_switch:
    port: "{{ orna_port }}"
    unit: "{{ orna_unit }}"
    settings: "{{ orna_settings }}"
  check_mode: true
  diff: true
"""

RETURN = r"""
changed:
  description: Whether any setting was (or, in check mode, would be) changed.
  returned: always
  type: bool
changes:
  description: The named settings that change, in Setup-menu order.
  returned: always
  type: list
  elements: dict
  contains:
    name:
      description: The setting's name.
      type: str
      sample: port3.speed
    before:
      description: Its word before the run.
      type: str
      sample: auto
    after:
      description: Its word after the run.
      type: str
      sample: 100-full
    dialog:
      description: The caption of the dialog that shows it.
      type: str
      sample: Port Parameters
  sample: [{"name": "relay.time", "before": "1", "after": "30", "dialog": "Port Monitor and Fault Relay Settings"}]
model:
  description: The switch's model.
  returned: always
  type: str
  sample: ORNA16
firmware:
  description: The switch's firmware version.
  returned: always
  type: str
  sample: "1.3"
unit:
  description: The unit address the switch answers at (after the run).
  returned: always
  type: int
  sample: 1
writes:
  description: The dialog writes sent (or, in check mode, that would be sent).
  returned: always
  type: int
  sample: 2
saved:
  description: Whether the settings were saved to non-volatile memory.
  returned: always
  type: bool
backup_path:
  description: The backup file, taken before any change.
  returned: when backup is true
  type: str
  sample: /home/tech/playbooks/backup/switch1_config.2026-12-17@16:20:01.onc
rc:
  description: ornactl's exit code when the task fails (2 a name or value refused,
    1 another model or a read-back mismatch, 3 the port, 4 no answer).
  returned: failed
  type: int
"""

import json
import os
import time

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import integer_types, string_types
from ansible_collections.orna.switch.plugins.module_utils.ornactl import (
    LINE_ARGUMENT_SPEC,
    Ornactl,
)

# Keys of ornactl's wanted state that are not settings.
RESERVED = ("model", "save")


def wanted_state(module):
    wanted = {}
    for name, value in module.params["settings"].items():
        if name in RESERVED:
            module.fail_json(msg="'%s' is not a setting; give it as the module's own option" % name)
        if isinstance(value, bool):
            value = "on" if value else "off"
        elif isinstance(value, integer_types):
            value = str(value)
        elif not isinstance(value, string_types):
            module.fail_json(msg="%s takes one word or number, not %r" % (name, value))
        wanted[name] = value
    if module.params["model"]:
        wanted["model"] = module.params["model"]
    if module.params["save"]:
        wanted["save"] = True
    return wanted


def take_backup(module, ornactl):
    options = module.params["backup_options"] or {}
    folder = options.get("dir_path") or os.path.join(os.getcwd(), "backup")
    name = options.get("filename") or "switch_config.%s.onc" % time.strftime("%Y-%m-%d@%H:%M:%S")
    if os.path.basename(name) != name or not name.endswith(".onc") or name == ".onc":
        module.fail_json(msg="backup_options.filename must be a file name ending in .onc, not %r"
                         % name)
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        module.fail_json(msg="cannot make the backup folder %s: %s" % (folder, error))
    path = os.path.abspath(os.path.join(folder, name))
    ornactl.run(["backup", path])
    return path


def main():
    argument_spec = dict(
        settings=dict(type="dict", default={}),
        model=dict(type="str"),
        save=dict(type="bool", default=False),
        backup=dict(type="bool", default=False),
        backup_options=dict(
            type="dict",
            options=dict(dir_path=dict(type="path"), filename=dict(type="str")),
        ),
    )
    argument_spec.update(LINE_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    ornactl = Ornactl(module)
    wanted = wanted_state(module)

    result = dict(changed=False)
    if module.params["backup"]:
        result["backup_path"] = take_backup(module, ornactl)

    args = ["apply", "switch", "-"]
    if module.check_mode:
        args.append("--check")
    if module._diff:
        args.append("--diff")
    applied = ornactl.run(args, data=json.dumps(wanted))

    result.update(
        changed=bool(applied.get("changed")),
        changes=[
            dict((key, change.get(key)) for key in ("name", "before", "after", "dialog"))
            for change in applied.get("changes", [])
        ],
        model=applied.get("model"),
        firmware=applied.get("firmware"),
        unit=applied.get("unit"),
        writes=applied.get("writes"),
        saved=bool(applied.get("saved")),
    )
    if module._diff and applied.get("diff"):
        result["diff"] = dict(prepared=applied["diff"])
    module.exit_json(**result)


if __name__ == "__main__":
    main()
