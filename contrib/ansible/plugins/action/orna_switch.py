# -*- coding: utf-8 -*-
# Fills in the backup's defaults as Ansible's network configuration modules
# have them: the "backup" folder beside the playbook, and a name made of the
# inventory host and the time.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import time

from ansible.plugins.action import ActionBase


class ActionModule(ActionBase):
    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ActionModule, self).run(tmp, task_vars)
        args = dict(self._task.args)
        if args.get("backup"):
            options = dict(args.get("backup_options") or {})
            if not options.get("dir_path"):
                options["dir_path"] = os.path.join(self._loader.get_basedir(), "backup")
            if not options.get("filename"):
                host = task_vars.get("inventory_hostname", "switch")
                options["filename"] = "%s_config.%s.onc" % (
                    host, time.strftime("%Y-%m-%d@%H:%M:%S"))
            args["backup_options"] = options
        result.update(self._execute_module(module_name=self._task.action, module_args=args,
                                           task_vars=task_vars))
        return result
