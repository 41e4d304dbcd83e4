"""A TCP proxy on loopback that holds every byte D milliseconds in each
direction, keeping their order: a network with that one-way delay between a
program and the server it talks to.

    with DelayProxy("127.0.0.1", upstream_port, delay_ms=30) as proxy:
        ... connect to 127.0.0.1:proxy.port ...
"""
import collections
import socket
import threading
import time


class _DelayedPipe:
    """One direction: a reader stamps each chunk with when it may go on, a
    writer sends the chunks in the order they came once their time is due."""

    def __init__(self, source, sink, delay_s):
        self.source, self.sink, self.delay_s = source, sink, delay_s
        self.queue = collections.deque()
        self.ready = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._write, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = self.source.recv(65536)
            except OSError:
                chunk = b""
            with self.ready:
                self.queue.append((time.monotonic() + self.delay_s, chunk))
                self.ready.notify()
            if not chunk:
                return

    def _write(self):
        while True:
            with self.ready:
                while not self.queue:
                    self.ready.wait()
                due, chunk = self.queue.popleft()
            pause = due - time.monotonic()
            if pause > 0:
                time.sleep(pause)
            try:
                if not chunk:
                    # The end of the stream is delayed like its bytes.
                    self.sink.shutdown(socket.SHUT_WR)
                    return
                self.sink.sendall(chunk)
            except OSError:
                return


class DelayProxy:
    def __init__(self, upstream_host, upstream_port, delay_ms):
        self.upstream = (upstream_host, upstream_port)
        self.delay_s = delay_ms / 1000
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            try:
                server = socket.create_connection(self.upstream, timeout=5)
            except OSError:
                client.close()
                continue
            server.settimeout(None)
            for s in (client, server):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.sockets += [client, server]
            _DelayedPipe(client, server, self.delay_s)
            _DelayedPipe(server, client, self.delay_s)

    def close(self):
        self.listener.close()
        for s in self.sockets:
            try:
                # Wakes the threads still reading from it; close alone would not.
                s.shutdown(socket.SHUT_RDWR)
                s.close()
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
