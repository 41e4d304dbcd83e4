"""ser2net (the Debian package) on a loopback port in front of a device, for
the benchmarks that run a program through it."""
import os
import shutil
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_ser2net(device, rfc2217, folder):
    """ser2net serving `device` at 9600 8N1 on a free loopback port, raw TCP or
    with Telnet COM-port control (RFC 2217); its process and port."""
    port = free_port()
    config = os.path.join(folder, f"ser2net-{port}.yaml")
    accepter = ("telnet(rfc2217),tcp," if rfc2217 else "tcp,") + f"127.0.0.1,{port}"
    with open(config, "w") as f:
        f.write(f"%YAML 1.1\n---\nconnection: &line\n    accepter: {accepter}\n    enable: on\n"
                f"    connector: serialdev,{device},9600n81,local\n")
    server = subprocess.Popen([shutil.which("ser2net") or "/usr/sbin/ser2net", "-n", "-u", "-c", config,
                               "-P", os.path.join(folder, f"ser2net-{port}.pid")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            time.sleep(0.3)  # the probe's connection ends first
            return server, port
        except OSError:
            time.sleep(0.05)
    server.kill()
    sys.exit("ser2net did not start")
