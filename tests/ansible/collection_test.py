#!/usr/bin/env python3
"""The orna.switch collection with the real ansible-core, on this machine,
against orna-switch-sim: two switches, one of each model, on one line.

Usage: collection_test.py BIN_DIR COLLECTION_DIR

The collection is built with ansible-galaxy and installed into a scratch
folder; the simulator's request log shows what reached the switches."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BIN = None
COLLECTION = None

HOSTS = {
    "sw16": {"unit": 1, "model": "ORNA16",
             # Unquoted off: a YAML boolean the module takes as the word off.
             "settings": "{port3.speed: 10-half, relay.time: 30, storm-control: off, qos.round-robin: '4-1'}"},
    "sw12": {"unit": 2, "model": "ORNA12",
             "settings": "{port9.speed: 100-half, trunk.group2: on, relay.time: 45}"},
}

EXPECTED_CHANGES = {
    "sw16": ["port3.speed", "relay.time", "qos.round-robin", "storm-control"],
    "sw12": ["port9.speed", "relay.time", "trunk.group2"],
}

PLAYBOOK = """
- hosts: all
  gather_facts: false
  tasks:
    - name: settings as wanted
      orna.switch.orna_switch:
        port: "{{ orna_port }}"
        unit: "{{ orna_unit }}"
        model: "{{ orna_model }}"
        settings: "{{ orna_settings }}"
        save: true
        backup: "{{ orna_backup | default(false) }}"
        backup_options:
          dir_path: "{{ orna_backup_dir }}"
      throttle: 1
"""

INFO_PLAYBOOK = """
- hosts: all
  gather_facts: false
  tasks:
    - name: read the switch
      orna.switch.orna_switch_info:
        port: "{{ orna_port }}"
        unit: "{{ orna_unit }}"
      throttle: 1
"""


# "changed: [sw16] => {", "fatal: [sw16]: FAILED! => {"
RESULT_LINE = re.compile(r"^(ok|changed|fatal): \[([\w-]+)\](?:: FAILED!)? => (?=\{)", re.M)


def read(path):
    with open(path) as f:
        return f.read()


def run(args, env=None, data=None, timeout=300):
    return subprocess.run(args, env=env, input=data, capture_output=True, text=True,
                          timeout=timeout, check=False)


class Collection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="orna-ansible-")
        cls.sim = None
        try:
            cls.prepare()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def prepare(cls):
        d = cls.dir
        env = dict(os.environ)
        env.update(ANSIBLE_COLLECTIONS_PATH=os.path.join(d, "collections"),
                   ANSIBLE_LOCAL_TEMP=os.path.join(d, "ansible-tmp"),
                   ANSIBLE_HOME=os.path.join(d, "ansible-home"),
                   ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0",
                   ANSIBLE_LOCALHOST_WARNING="0", ANSIBLE_INVENTORY_UNPARSED_WARNING="0",
                   PATH=BIN + os.pathsep + env.get("PATH", ""))
        cls.env = env
        built = run(["ansible-galaxy", "collection", "build", "--output-path", d, COLLECTION],
                    env=env)
        assert built.returncode == 0, built.stdout + built.stderr
        tarball = os.path.join(d, "orna-switch-1.0.0.tar.gz")
        installed = run(["ansible-galaxy", "collection", "install", "-p",
                         os.path.join(d, "collections"), tarball], env=env)
        assert installed.returncode == 0, installed.stdout + installed.stderr

        cls.log = os.path.join(d, "requests.log")
        path_file = os.path.join(d, "line")
        cls.sim = subprocess.Popen(
            [os.path.join(BIN, "orna-switch-sim"), "--units", "1,2", "--unit-model", "2=12",
             "--path-file", path_file, "--request-log", cls.log],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(path_file) and read(path_file).endswith("\n"):
                break
            assert cls.sim.poll() is None, "orna-switch-sim ended at once"
            time.sleep(0.05)
        cls.port = read(path_file).strip()

        lines = ["all:", "  hosts:"]
        for host, spec in HOSTS.items():
            lines += ["    %s:" % host, "      orna_unit: %d" % spec["unit"],
                      "      orna_model: %s" % spec["model"],
                      "      orna_settings: %s" % spec["settings"]]
        lines += ["  vars:", "    ansible_connection: local",
                  "    ansible_python_interpreter: %s" % sys.executable,
                  "    orna_port: %s" % cls.port,
                  "    orna_backup_dir: %s" % os.path.join(d, "backups")]
        cls.inventory = os.path.join(d, "inventory.yml")
        with open(cls.inventory, "w") as f:
            f.write("\n".join(lines) + "\n")
        cls.playbook = os.path.join(d, "apply.yml")
        with open(cls.playbook, "w") as f:
            f.write(PLAYBOOK)
        cls.info_playbook = os.path.join(d, "info.yml")
        with open(cls.info_playbook, "w") as f:
            f.write(INFO_PLAYBOOK)

    @classmethod
    def tearDownClass(cls):
        if cls.sim is not None:
            cls.sim.terminate()
            try:
                cls.sim.wait(10)
            except subprocess.TimeoutExpired:
                cls.sim.kill()
                cls.sim.wait()
        shutil.rmtree(cls.dir, ignore_errors=True)

    # What reached the switches since `mark`: (unit, function) per request.
    def requests_since(self, mark):
        seen = []
        with open(self.log) as f:
            for line in f.readlines()[mark:]:
                frame = line.split("-> ", 1)[1].split()
                seen.append((int(frame[0], 16), int(frame[1], 16)))
        return seen

    def log_mark(self):
        with open(self.log) as f:
            return len(f.readlines())

    @staticmethod
    def writes(requests):
        return [r for r in requests if r[1] in (6, 16)]

    def playbook_run(self, *args, playbook=None):
        return run(["ansible-playbook", "-v", "-i", self.inventory, playbook or self.playbook]
                   + list(args), env=self.env)

    def results(self, done):
        """host -> its task's result, as the default callback prints it with -v."""
        found = {}
        decoder = json.JSONDecoder()
        for match in RESULT_LINE.finditer(done.stdout):
            found[match.group(2)], _ = decoder.raw_decode(done.stdout, match.end())
        if not found:
            self.fail("no task result from ansible-playbook:\n" + done.stdout + done.stderr)
        return found

    def ornactl(self, *args):
        return run([os.path.join(BIN, "ornactl"), "-p", self.port] + list(args))

    def change_names(self, result):
        return sorted(change["name"] for change in result["changes"])

    def test_1_documentation_renders(self):
        for module, words in (("orna.switch.orna_switch", ["backup_options", "dir_path",
                                                          "check_mode", "backup_path"]),
                              ("orna.switch.orna_switch_info", ["ansible_facts", "settings"])):
            shown = run(["ansible-doc", module], env=self.env)
            self.assertEqual(shown.returncode, 0, shown.stderr)
            self.assertIn("OPTIONS", shown.stdout)
            self.assertIn("RETURN VALUES", shown.stdout)
            self.assertIn("EXAMPLES", shown.stdout)
            for word in words + ["port", "unit", "timeout"]:
                self.assertIn(word, shown.stdout, module)

    def test_2_apply_check_diff_backup_restore(self):
        # The facts say which switch is which.
        mark = self.log_mark()
        done = self.playbook_run(playbook=self.info_playbook)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for host, result in self.results(done).items():
            facts = result["ansible_facts"]["orna_switch"]
            self.assertEqual(facts["model"], HOSTS[host]["model"])
            self.assertEqual(facts["unit"], HOSTS[host]["unit"])
            self.assertEqual(facts["settings"]["relay.time"], "1")
            self.assertIn("ports", json.dumps(facts["status"]))
        self.assertEqual(self.writes(self.requests_since(mark)), [])

        # Check mode: the changes, and only reads on the line.
        mark = self.log_mark()
        done = self.playbook_run("--check")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        checked = self.results(done)
        for host in HOSTS:
            self.assertTrue(checked[host]["changed"], checked[host])
            self.assertEqual(self.change_names(checked[host]), sorted(EXPECTED_CHANGES[host]))
        seen = self.requests_since(mark)
        self.assertTrue(seen)
        self.assertEqual(self.writes(seen), [])

        # Diff mode shows them in the dialogs' words.
        done = self.playbook_run("--check", "--diff")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("-port3.speed: auto (Port 3: Auto-Negotiate)", done.stdout)
        self.assertIn("+port3.speed: 10-half (Port 3: 10Mbps Half Duplex)", done.stdout)
        self.assertIn("+trunk.group2: on", done.stdout)
        self.assertIn("+storm-control: off (Broadcast Storm Control: Disable)", done.stdout)

        # Each switch as it is just before the run.
        before = {}
        for host, spec in HOSTS.items():
            before[host] = os.path.join(self.dir, host + "_before.onc")
            taken = self.ornactl("--unit", str(spec["unit"]), "backup", before[host])
            self.assertEqual(taken.returncode, 0, taken.stderr)

        # The first run changes both, takes the backups first, writes.
        mark = self.log_mark()
        done = self.playbook_run("-e", "orna_backup=true")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        first = self.results(done)
        seen = self.requests_since(mark)
        for host, spec in HOSTS.items():
            self.assertTrue(first[host]["changed"])
            self.assertEqual(first[host]["changes"], checked[host]["changes"])
            self.assertEqual(first[host]["model"], spec["model"])
            self.assertTrue(first[host]["firmware"])
            self.assertTrue(first[host]["saved"])
            unit_writes = [r for r in self.writes(seen) if r[0] == spec["unit"]]
            self.assertTrue(unit_writes, seen)
            with open(first[host]["backup_path"], "rb") as got, open(before[host], "rb") as want:
                self.assertEqual(got.read(), want.read(), host)
            differs = self.ornactl("--unit", str(spec["unit"]), "diff", "switch", before[host])
            self.assertEqual(differs.returncode, 1, differs.stdout + differs.stderr)

        # The second run: ok, and nothing written.
        mark = self.log_mark()
        done = self.playbook_run()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for host, result in self.results(done).items():
            self.assertFalse(result["changed"], result)
            self.assertEqual(result["changes"], [])
            self.assertFalse(result["saved"])
        seen = self.requests_since(mark)
        self.assertTrue(seen)
        self.assertEqual(self.writes(seen), [])

        # A wrong model and an unknown name fail the task with the reason.
        for extra, reason, rc in (
                ("orna_model=ORNA12", "is for the ORNA12, but the switch is an ORNA16", 1),
                ('{"orna_settings": {"port99.speed": "auto", "relay.time": 5}}',
                 "has no setting 'port99.speed'", 2)):
            mark = self.log_mark()
            done = self.playbook_run("--limit", "sw16", "-e", extra)
            self.assertNotEqual(done.returncode, 0, done.stdout)
            result = self.results(done)["sw16"]
            self.assertIn("fatal: [sw16]: FAILED!", done.stdout)
            self.assertIn(reason, result["msg"])
            self.assertEqual(result["rc"], rc)
            self.assertEqual(self.writes(self.requests_since(mark)), [])

        # The backup brings each switch back.
        for host, spec in HOSTS.items():
            unit = str(spec["unit"])
            restored = self.ornactl("--unit", unit, "restore", first[host]["backup_path"])
            self.assertEqual(restored.returncode, 0, restored.stdout + restored.stderr)
            same = self.ornactl("--unit", unit, "diff", "switch", before[host])
            self.assertEqual(same.returncode, 0, same.stdout + same.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BIN = os.path.abspath(sys.argv[1])
    COLLECTION = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
