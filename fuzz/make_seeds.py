#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into fuzz/corpus/<target>/.

The targets read their input with libFuzzer's FuzzedDataProvider: numbers
are taken from the end of the input, byte runs and strings from the front.
Seed is the same: it records both sides in the order the target consumes
them, so each seed is a short, meaningful session.
"""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()

    def int_in(self, low, high, value):
        span, value = high - low, value - low
        assert 0 <= value <= span
        width = (span.bit_length() + 7) // 8
        for shift in reversed(range(width)):
            self.back.append((value >> (8 * shift)) & 0xFF)
        return self

    def flag(self, value):
        return self.int_in(0, 255, 1 if value else 0)

    def u8(self, value):
        return self.int_in(0, 255, value)

    def u16(self, value):
        return self.int_in(0, 65535, value)

    def raw(self, data):
        self.front += bytes(data)
        return self

    def string(self, text):
        self.front += text.replace("\\", "\\\\").encode() + b"\\ "
        return self

    def data(self):
        return bytes(self.front + self.back[::-1])


def write(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# --- fuzz_reply_reception ------------------------------------------------
# Operations: 0 send a program request, 1 send any, 2 deliver, 3 receive,
# 4 change the image's context. kProgramRequests indexes: 0 identification,
# 1 registers 1..16, 2 132..135, 3 150..151, 4 1001..1016, 6 1129..1130,
# 7 save to memory, 15 write 1..16.
PROGRAM_REQUESTS = 19


def reception():
    def send(seed, index):
        seed.int_in(0, 4, 0).int_in(0, PROGRAM_REQUESTS - 1, index)

    def answer(seed, values, unit=None):
        seed.int_in(0, 4, 2).int_in(0, 5, 1)
        if unit is not None:
            seed.u8(unit)
        seed.int_in(0, 8, len(values)).raw(values)

    def trailing(seed):
        seed.int_in(0, 4, 2).int_in(0, 5, 5).u8(0)

    def receive(seed):
        seed.int_in(0, 4, 3)

    def unit_zero(seed):
        seed.int_in(0, 4, 4).int_in(0, 3, 3).u8(0)

    seed = Seed()
    unit_zero(seed)
    send(seed, 0)
    answer(seed, b"ORNA\x00\x0f\x00\x13", unit=1)
    trailing(seed)
    receive(seed)
    yield "identification", seed.data()

    seed = Seed()
    for index, values in ((1, b"\x00\x09"), (2, b"\x00\x04\x00\x01"), (3, b"\x00\x06\x00\x81")):
        send(seed, index)
        answer(seed, values)
        trailing(seed)
        receive(seed)
    yield "initial_read", seed.data()

    seed = Seed()
    for index, values in ((4, b"\x00\x17\x00\x04\x00\x80"), (6, b"\x00\x03\x00\x01")):
        send(seed, index)
        answer(seed, values)
        trailing(seed)
        receive(seed)
    yield "poll", seed.data()

    seed = Seed()
    send(seed, 7)
    answer(seed, b"")
    trailing(seed)
    receive(seed)
    send(seed, 15)
    seed.int_in(0, 4, 2).int_in(0, 5, 0).int_in(0, 80, 3).raw(b"\xff\x00\x55")
    answer(seed, b"")
    trailing(seed)
    receive(seed)
    yield "writes_after_noise", seed.data()

    seed = Seed()
    send(seed, 4)
    # The answer with its byte count changed and the check mended.
    seed.int_in(0, 4, 2).int_in(0, 5, 2).int_in(0, 8, 2).raw(b"\x00\x05")
    seed.int_in(0, 36, 2).u8(0x02).flag(True)
    trailing(seed)
    receive(seed)
    # A refusal.
    send(seed, 6)
    seed.int_in(0, 4, 2).int_in(0, 5, 3).flag(True).u8(2)
    trailing(seed)
    receive(seed)
    yield "forged_and_refused", seed.data()


# --- fuzz_config_record ----------------------------------------------------
def config_record(model, ports, address, reserved=b"\x00" * 8, tail=b""):
    record = bytearray(b"ORNA Config File\x00") + reserved
    record += bytes([model, 19, 0])
    for word in ports:
        record += word.to_bytes(2, "little")
    for word in (0x0055, 0x0000, 0x0006, 0x0081, 0x0004, 0x0001):
        record += word.to_bytes(2, "little")
    record += bytes([address, 0])
    assert len(record) == 74
    return bytes(record) + tail


def config_records():
    yield "orna16.onc", config_record(15, [0x0009] * 16, 1)
    yield "orna12.onc", config_record(5, [0x0009] * 10 + [0x000E, 0x000A] + [0x0008] * 4, 7)
    yield "reserved_kept.onc", config_record(15, [0x1F0D, 0x0002] * 8, 247, bytes(range(1, 9)))
    yield "with_image.bin", config_record(15, [0x0001] * 16, 3, tail=bytes(range(60)))
    yield "short.onc", config_record(15, [0x0009] * 16, 1)[:73]


# --- fuzz_sim_requests -----------------------------------------------------
def request(unit, function, reg, word):
    frame = bytes([unit, function, (reg - 1) >> 8, (reg - 1) & 0xFF, word >> 8, word & 0xFF])
    return frame + crc16(frame)


def sim_requests():
    def switch(seed, model_index=0, address=1, trailing=True):
        seed.int_in(0, 3, model_index).int_in(16, 19, 19).int_in(1, 247, address).flag(trailing)

    def raw(seed, data):
        seed.int_in(0, 2, 0).int_in(0, 40, len(data)).raw(data)

    def gap(seed):
        seed.int_in(0, 2, 1)

    seed = Seed()
    switch(seed)
    for frame in (request(0, 3, 1131, 4), request(1, 3, 1, 16), request(1, 3, 1001, 16),
                  request(1, 6, 154, 1)):
        raw(seed, frame)
        gap(seed)
    yield "requests", seed.data()

    seed = Seed()
    switch(seed, model_index=1, address=9, trailing=False)
    values = bytes([0, 0x09] * 4)
    frame = bytes([9, 16, 0, 0, 0, 4, 8]) + values
    raw(seed, frame + crc16(frame))
    raw(seed, b"\x09\x2b\x00\x00\x00")  # an unknown function, ended by the gap
    gap(seed)
    raw(seed, request(9, 3, 1131, 4)[:5])  # cut short by a gap
    gap(seed)
    yield "write_multiple_and_fragments", seed.data()

    seed = Seed()
    switch(seed)
    # A well-formed read of 1001..1016 in three pieces with no gap.
    seed.int_in(0, 2, 2).u8(7).int_in(0, 4, 0).int_in(0, 1200, 1000).int_in(0, 2, 0).u16(16)
    seed.int_in(1, 8, 3).int_in(1, 5, 2).int_in(1, 3, 3)
    yield "split_read", seed.data()

    seed = Seed()
    switch(seed, model_index=0, address=1)
    bad = bytearray(request(1, 6, 132, 8))
    bad[-1] ^= 0xFF
    raw(seed, bytes(bad) + request(1, 6, 132, 8))
    gap(seed)
    raw(seed, request(1, 6, 132, 8))
    yield "bad_crc_then_good", seed.data()


# --- fuzz_connection -------------------------------------------------------
# One choice per request the program writes: 0 the switch's reply, 1 none,
# 2 noise, 3 damaged, 4 forged, 5 split, 6 late, 7 wrapped in noise, 8 a
# click, 9 twice.
def connections():
    seed = Seed()
    for _ in range(40):
        seed.int_in(0, 9, 0)
    yield "truthful", seed.data()

    seed = Seed()
    for _ in range(8):
        seed.int_in(0, 9, 0)
    seed.int_in(0, 9, 4).u8(2).u8(0x02)  # a poll answer with its byte count forged
    seed.int_in(0, 9, 3).u8(5).u8(0x40)  # a damaged one
    for _ in range(4):
        seed.int_in(0, 9, 1)             # silence: not responding
    for _ in range(6):
        seed.int_in(0, 9, 0)
    yield "forged_damaged_silent", seed.data()

    seed = Seed()
    for _ in range(6):
        seed.int_in(0, 9, 0)
    seed.int_in(0, 9, 5).u8(4).int_in(0, 700, 300)    # split, second part late
    seed.int_in(0, 9, 6).int_in(0, 1200, 600)         # late past the tick
    seed.int_in(0, 9, 7).int_in(1, 16, 3).raw(b"\x01\x03\x00").flag(True)
    seed.int_in(0, 9, 9).int_in(0, 1200, 100)         # twice
    seed.int_in(0, 9, 2).int_in(0, 1200, 20).int_in(0, 64, 4).raw(b"\x01\x03\x04\x00")
    for _ in range(6):
        seed.int_in(0, 9, 0)
    yield "late_split_noise", seed.data()

    seed = Seed()
    for _ in range(8):
        seed.int_in(0, 9, 0)
    seed.int_in(0, 9, 8).int_in(0, 6, 1).flag(True).int_in(0, 1000, 100)  # Clear Faults
    seed.int_in(0, 9, 8).int_in(0, 6, 6).flag(True).int_in(0, 1000, 10)   # factory defaults
    seed.int_in(0, 9, 8).int_in(0, 6, 5).flag(True).int_in(0, 1000, 10)   # save to memory
    for _ in range(10):
        seed.int_in(0, 9, 0)
    seed.int_in(0, 9, 8).int_in(0, 6, 0).flag(True).int_in(0, 1000, 10)   # disconnect
    yield "user_actions", seed.data()


# --- fuzz_command_lines ----------------------------------------------------
def command_lines():
    configurator = {
        "simulate_connect": ["--simulate", "--connect"],
        "ports_and_file": ["--port", "COM1=/dev/ttyUSB0", "--port=COM3=/dev/serial/by-id/x",
                           "site.onc"],
        "simulate_12": ["--simulate", "12", "-platform", "offscreen"],
        "qt_options": ["-style=fusion", "--simulate=16", "-display", ":1", "x.onc"],
        "help": ["--help"],
        "version": ["--version"],
        "usage_error": ["--simulate", "14"],
    }
    simulator = {
        "sim_ports": ["--model", "12", "--port", "3:up,100,full,code=9", "--port", "7:down,fault",
                      "--trace"],
        "sim_faults": ["--drop-every", "3", "--corrupt-every", "5", "--truncate-every", "7",
                       "--truncate-bytes", "2", "--delay-ms", "10", "--split-ms", "3"],
        "sim_identity": ["--model-code", "6", "--firmware", "17", "--address", "9",
                         "--no-trailing-byte"],
        "sim_error": ["--port", "14:up", "--model", "12"],
    }
    ornactl = {
        "ctl_set": ["-p", "/dev/ttyUSB0", "set", "switch", "port3.speed=100-full", "--save"],
        "ctl_scan": ["--timeout", "20", "scan", "--units", "1-32", "--json"],
        "ctl_signal": ["--unit", "5", "signal", "--seconds", "30", "--yes"],
        "ctl_watch": ["watch", "--interval", "500"],
        "ctl_factory": ["factory-defaults", "--yes"],
        "ctl_error": ["restore", "--yes", "x.onc"],
    }
    for programs, program in ((configurator, 0), (simulator, 1), (ornactl, 2)):
        for name, args in programs.items():
            seed = Seed().u8(program)
            for arg in args:
                seed.string(arg)
            yield name, seed.data()


# --- fuzz_set_expressions --------------------------------------------------
# The model (0 = ORNA16, 1 = ORNA12), the record's 22 registers and its
# address, then arguments: each a flag (0 = the bytes as given, 1 = made
# from the table) and the string.
SET_REGISTERS = 22


def set_expressions():
    factory16 = [0x0009] * 16 + [0x0004, 1, 0, 0, 0x0006, 0x0081]
    factory12 = [0x0009] * 10 + [0x000E, 0x000E] + [0x0009] * 4 + [0x0004, 1, 0, 0, 0x0006, 0x0081]
    odd = [0x0107, 0xFFFF, 0x0002, 0x000C] * 4 + [0x001F, 0, 0xFFFF, 0x00C3, 0xFFFF, 0xFFFF]
    cases = {
        "orna16_ports": (0, factory16, 1, ["port3.speed=100-full", "port16.flow-control=off",
                                           "port9.monitor=link-present"]),
        "orna16_relay": (0, factory16, 1, ["relay.time=999", "relay.monitoring=off", "relay.on-fault=make",
                                           "relay.reset=manual"]),
        "orna16_advanced_qos": (0, factory16, 1, ["trunk.group4=on", "vlan.mode=15-vlans", "storm-control=off",
                                                  "backpressure=off", "qos.port-priority=ports-1-8",
                                                  "qos.round-robin=2-1", "qos.auto-off-flow-control=on",
                                                  "qos.diffserv=on", "qos.802-1p=on", "address=247"]),
        "orna12_fixed_port": (1, factory12, 5, ["port10.speed=10-half", "port11.speed=100-half"]),
        "orna12_vlan": (1, factory12, 5, ["vlan.mode=11-vlans", "trunk.group2=on", "port12.monitor=no-link"]),
        "odd_bits_vlan_none": (0, odd, 247, ["vlan.mode=none", "port1.speed=auto", "relay.time=007"]),
        "refused": (1, odd, 0, ["relay.time=1000", "port13.speed=auto", "speed", "port3.speed=auto",
                                "port3.speed=10-full"]),
    }
    for name, (model, registers, address, args) in cases.items():
        assert len(registers) == SET_REGISTERS
        seed = Seed().flag(model == 1)
        for value in registers:
            seed.u16(value)
        seed.u8(address)
        for arg in args:
            seed.flag(False).string(arg)
        yield name, seed.data()


def main():
    for target, seeds in (("fuzz_reply_reception", reception()),
                          ("fuzz_config_record", config_records()),
                          ("fuzz_sim_requests", sim_requests()),
                          ("fuzz_connection", connections()),
                          ("fuzz_command_lines", command_lines()),
                          ("fuzz_set_expressions", set_expressions())):
        for name, data in seeds:
            write(target, name, data)


if __name__ == "__main__":
    main()
