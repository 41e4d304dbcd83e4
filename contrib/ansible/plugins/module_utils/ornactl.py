# -*- coding: utf-8 -*-
# Running ornactl for the modules: always as an argument list (no shell), the
# user's values only ever as whole arguments, its JSON read back and its
# failures reported with ornactl's own one-line reason and exit code.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

LINE_ARGUMENT_SPEC = dict(
    port=dict(type="str", required=True),
    unit=dict(type="int"),
    timeout=dict(type="int"),
    ornactl_path=dict(type="path"),
)


class Ornactl(object):
    def __init__(self, module):
        self.module = module
        params = module.params
        unit = params.get("unit")
        if unit is not None and not 1 <= unit <= 247:
            module.fail_json(msg="unit must be from 1 to 247, not %d" % unit)
        timeout = params.get("timeout")
        if timeout is not None and not 1 <= timeout <= 60000:
            module.fail_json(msg="timeout must be from 1 to 60000 (milliseconds), not %d" % timeout)
        if not params["port"]:
            module.fail_json(msg="port must name the switch's line")
        self.program = params.get("ornactl_path") or module.get_bin_path("ornactl", required=True)
        # "--name=value": a value that starts with '-' stays a value.
        self.line = ["--port=" + params["port"]]
        if unit is not None:
            self.line.append("--unit=%d" % unit)
        if timeout is not None:
            self.line.append("--timeout=%d" % timeout)

    def run(self, args, data=None, json_output=True):
        """ornactl's standard output (parsed when json_output); fails the
        module with ornactl's reason and exit code when it does not exit 0."""
        command = [self.program] + self.line + (["--json"] if json_output else []) + list(args)
        rc, out, err = self.module.run_command(command, data=data, binary_data=data is not None)
        if rc != 0:
            self.module.fail_json(msg=self.reason(err, rc), rc=rc, stdout=out, stderr=err,
                                  cmd=command)
        if not json_output:
            return out
        try:
            return json.loads(out)
        except ValueError:
            self.module.fail_json(msg="ornactl gave no JSON: %s" % out[:200], rc=rc, stdout=out,
                                  stderr=err, cmd=command)

    @staticmethod
    def reason(err, rc):
        lines = [line for line in err.splitlines() if line.strip()]
        if not lines:
            return "ornactl ended with exit code %d and said nothing" % rc
        last = lines[-1].strip()
        if last.startswith("{"):
            try:
                said = json.loads(last)
                for key in ("message", "error", "reason"):
                    if isinstance(said.get(key), str):
                        return said[key]
            except ValueError:
                pass
        prefix = "ornactl: "
        return last[len(prefix):] if last.startswith(prefix) else last
