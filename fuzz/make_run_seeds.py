#!/usr/bin/env python3
"""Writes the whole-run target's seeds into fuzz/corpus/run/, in the input
format of tests/support/run_input.h. Run it again after changing the list."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "run")

FILE, DIR, DEVICE, READ_ONLY = 0, 1, 2, 3
(OPEN_READ_FAILS, OPEN_WRITE_FAILS, READ_FAILS_AT, WRITE_FAILS_AFTER, WRITE_SHORT_AFTER, CLOSE_FAILS,
 HELD_WRITE_LOST, READER_CLOSE_FAILS, SIZE_WRONG, ALLOC_FAILS, READ_FAILS_AT_END, SAME_FILE_MISSED,
 OLD_TAIL_KEPT, OUT_FAILS_AFTER, OUT_SHORT_AFTER, ERR_FAILS_AFTER, ERR_SHORT_AFTER) = range(1, 18)


def text(s):
    return s.encode("latin-1") + b"\0"


def arg(s): return b"A" + text(s)
def env(s): return b"E" + text(s)
def cwd(drive, d): return b"D" + bytes([drive]) + text(d)
def drives(bits): return b"V" + bytes([bits])
def device_out(): return b"O"
def keys(ks): return b"K" + bytes([len(ks)]) + bytes(ks)
def brk(call): return b"B" + struct.pack("<H", call)
def cut(n, ms): return b"C" + bytes([n]) + struct.pack("<H", ms)
MS_DOS, FREEDOS, DR_DOS, DOSBOX = 0, 1, 2, 3
def runs(dos): return b"H" + bytes([dos])
def room(drive, free): return b"R" + bytes([drive]) + struct.pack("<I", free)[:3]


def file(path, size, kind=FILE, seed=1):
    return b"F" + bytes([kind]) + struct.pack("<I", size)[:3] + bytes([seed]) + text(path)


def fault(kind, param, path=""):
    return b"X" + bytes([kind]) + struct.pack("<I", param)[:3] + text(path)


def args(*a): return b"".join(arg(x) for x in a)


OLD = file("C:\\AUTOEXEC.BAT", 43, seed=9) + file("C:\\CONFIG.SYS", 10, seed=8)


def pair(name="DOS", bat=212, sys=346, where="C:\\ZELKA"):
    return file(where + "\\" + name + ".BAT", bat, seed=2) + file(where + "\\" + name + ".SYS", sys, seed=3)


NOBOOT = args("DOS", "/NOBOOT", "/DELAY=0")
seeds = {
    "no_argument": pair() + OLD,
    "options_only": args("/NOBOOT") + pair(),
    "blank_name": args("DOS", "  ") + pair(),
    "rejected_switch": args("DOS", "/FAST") + pair() + OLD,
    "nine_letter_name": args("TOOLONGNM") + pair(),
    "installs": NOBOOT + pair() + OLD,
    "installs_to_a_device_console": NOBOOT + pair() + OLD + device_out(),
    "into_an_empty_root": NOBOOT + pair(),
    "warm": args("DOS", "/DELAY=0") + pair() + OLD,
    "cold_with_delay": args("dos", "/cold", "/delay=1500") + pair() + OLD,
    "long_delay_in_two_waits": args("DOS", "/NOBOOT", "/DELAY=70000") + pair() + OLD,
    "negative_delay": args("DOS", "/NOBOOT", "/DELAY=-1500") + pair() + OLD,
    "default_delay": args("DOS", "/WARM") + pair() + OLD,
    "empty_bat": NOBOOT + pair(bat=0) + OLD,
    "empty_sys": NOBOOT + pair(sys=0) + OLD,
    "sizes_1023_1024": NOBOOT + pair(bat=1023, sys=1024) + OLD,
    "sizes_1025_3072": NOBOOT + pair(bat=1025, sys=3072) + OLD,
    "sizes_1_and_large": NOBOOT + pair(bat=1, sys=200000) + OLD,
    "above_64k": NOBOOT + pair(bat=70001, sys=65536) + OLD,
    "missing_bat": NOBOOT + file("C:\\ZELKA\\DOS.SYS", 20) + OLD,
    "missing_sys": NOBOOT + file("C:\\ZELKA\\DOS.BAT", 20) + OLD,
    "missing_sys_no_config": NOBOOT + file("C:\\ZELKA\\DOS.BAT", 20),
    "bat_is_a_directory": NOBOOT + file("C:\\ZELKA\\DOS.BAT", 0, DIR) + file("C:\\ZELKA\\DOS.SYS", 9) + OLD,
    "config_is_a_directory": NOBOOT + pair() + file("C:\\CONFIG.SYS\\KEEP.TXT", 1),
    "autoexec_is_a_directory": NOBOOT + pair() + file("C:\\AUTOEXEC.BAT", 0, DIR),
    "pair_is_a_device": args("NUL", "/NOBOOT", "/DELAY=0") + OLD,
    "pair_is_the_printer": args("LPT1", "/NOBOOT", "/DELAY=0") + OLD,
    "pair_marked_device": NOBOOT + file("C:\\ZELKA\\DOS.BAT", 0, DEVICE) + file("C:\\ZELKA\\DOS.SYS", 5) + OLD,
    "read_only_config": NOBOOT + pair() + file("C:\\AUTOEXEC.BAT", 43) + file("C:\\CONFIG.SYS", 10, READ_ONLY),
    "read_only_autoexec": NOBOOT + pair() + file("C:\\AUTOEXEC.BAT", 43, READ_ONLY) + file("C:\\CONFIG.SYS", 10),
    "read_only_pair": NOBOOT + file("C:\\ZELKA\\DOS.BAT", 30, READ_ONLY) + file("C:\\ZELKA\\DOS.SYS", 30, READ_ONLY) + OLD,
    "same_file_root": args("AUTOEXEC", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0") + file("C:\\AUTOEXEC.BAT", 212)
                      + file("C:\\AUTOEXEC.SYS", 40) + file("C:\\CONFIG.SYS", 10),
    "same_file_forward_slash": args("config", "/BOOTDIR=c:/", "/NOBOOT", "/DELAY=0") + file("C:\\CONFIG.BAT", 50)
                               + OLD,
    "same_file_bootdir_dotdot": args("AUTOEXEC", "/NOBOOT", "/DELAY=0") + env("C:\\ZELKA\\..")
                                + file("C:\\AUTOEXEC.BAT", 1500) + file("C:\\AUTOEXEC.SYS", 40) + file("C:\\ZELKA\\X", 1),
    "same_file_empty": args("AUTOEXEC", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0") + file("C:\\AUTOEXEC.BAT", 0)
                       + file("C:\\AUTOEXEC.SYS", 4),
    "same_file_read_fails": args("AUTOEXEC", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0") + file("C:\\AUTOEXEC.BAT", 5000)
                            + file("C:\\AUTOEXEC.SYS", 4) + fault(READ_FAILS_AT, 3000, "C:\\AUTOEXEC.BAT"),
    "bootdir_with_blanks": NOBOOT + env("  c:\\pairs\t") + pair(where="C:\\PAIRS") + OLD,
    "bootdir_too_long_to_resolve": NOBOOT + env("c:\\" + "d" * 87) + pair() + OLD,
    "bootdir_cut": NOBOOT + env("C:\\PAIRS" + "\\." * 123 + "\\..\\ZELKA") + pair() + pair(where="C:\\PAIRS") + OLD,
    "bootdir_254": NOBOOT + env("C:\\" + "A" * 251) + pair() + OLD,
    "bootdir_250": NOBOOT + env("C:\\" + "A" * 247) + pair() + OLD,
    "bootdir_above_root": NOBOOT + env("C:\\..\\ZELKA") + pair() + OLD,
    "bootdir_invalid_drive": NOBOOT + env("Q:PAIRS") + pair() + OLD,
    "relative_bootdir": NOBOOT + env("pairs") + cwd(2, "WORK") + pair(where="C:\\WORK\\PAIRS") + OLD,
    "relative_switch_dotdot": args("DOS", "/BOOTDIR=..\\PAIRS", "/NOBOOT", "/DELAY=0") + cwd(2, "WORK")
                              + pair(where="C:\\PAIRS") + OLD,
    "other_drive": args("DOS", "/BOOTDIR=D:\\P", "/NOBOOT", "/DELAY=0") + drives(1) + pair(where="D:\\P") + OLD,
    "current_drive_d": args("DOS", "/BOOTDIR=", "/NOBOOT", "/DELAY=0") + cwd(3, "SUB") + pair(where="D:\\SUB") + OLD,
    "name_with_path": args("..\\X", "/NOBOOT", "/DELAY=0") + file("C:\\X.BAT", 7) + file("C:\\X.SYS", 7) + OLD,
    "prompt_escape": args("DOS", "/NOBOOT", "/PROMPT", "/DELAY=0") + pair() + OLD + keys([27]),
    "prompt_end_of_input": args("DOS", "/NOBOOT", "/PROMPT", "/DELAY=0") + pair() + OLD,
    "prompt_letter": args("DOS", "/NOBOOT", "/PROMPT", "/DELAY=0") + pair() + OLD + keys([ord("y")]),
    "prompt_ctrl_c": args("DOS", "/PROMPT", "/DELAY=0") + pair() + OLD + keys([3]),
    "prompt_function_key": args("DOS", "/NOBOOT", "/PROMPT", "/DELAY=0") + pair() + OLD + keys([0, 59, 27]),
    "prompt_scan_27": args("DOS", "/COLD", "/PROMPT", "/DELAY=0") + pair() + OLD + keys([0, 27]),
    "open_read_fails": NOBOOT + pair() + OLD + fault(OPEN_READ_FAILS, 0, "C:\\ZELKA\\DOS.SYS"),
    "open_write_fails": NOBOOT + pair() + OLD + fault(OPEN_WRITE_FAILS, 0, "C:\\AUTOEXEC.BAT"),
    "read_fails_at_16k": NOBOOT + pair(bat=20000) + OLD + fault(READ_FAILS_AT, 16384, "C:\\ZELKA\\DOS.BAT"),
    "read_fails_mid_block": NOBOOT + pair(sys=5000) + OLD + fault(READ_FAILS_AT, 2500, "C:\\ZELKA\\DOS.SYS"),
    "read_fails_at_first_byte": args("DOS", "/DELAY=0") + pair() + OLD + fault(READ_FAILS_AT, 0, "C:\\ZELKA\\DOS.BAT"),
    "read_fault_past_end": NOBOOT + pair() + OLD + fault(READ_FAILS_AT, 212, "C:\\ZELKA\\DOS.BAT"),
    "write_fails_after_1k": NOBOOT + pair(bat=3000) + OLD + fault(WRITE_FAILS_AFTER, 1024, "C:\\AUTOEXEC.BAT"),
    "write_short": NOBOOT + pair(sys=3000) + OLD + fault(WRITE_SHORT_AFTER, 100, "C:\\CONFIG.SYS"),
    "write_short_at_zero": NOBOOT + pair() + OLD + fault(WRITE_SHORT_AFTER, 0, "C:\\AUTOEXEC.BAT"),
    "close_fails": NOBOOT + pair() + OLD + fault(CLOSE_FAILS, 0, "C:\\CONFIG.SYS"),
    "held_write_lost": NOBOOT + pair(bat=4000) + OLD + fault(HELD_WRITE_LOST, 2048, "C:\\AUTOEXEC.BAT"),
    "reader_close_fails": NOBOOT + pair() + OLD + fault(READER_CLOSE_FAILS, 0, "C:\\ZELKA\\DOS.BAT"),
    "size_wrong": NOBOOT + pair() + OLD + fault(SIZE_WRONG, 4, "C:\\AUTOEXEC.BAT"),
    "size_unknown": args("DOS", "/DELAY=0") + pair() + OLD + fault(SIZE_WRONG, 3, "C:\\CONFIG.SYS"),
    "no_buffer_first": NOBOOT + pair() + OLD + fault(ALLOC_FAILS, 1),
    "no_buffer_second": NOBOOT + pair() + OLD + fault(ALLOC_FAILS, 2),
    "break_at_start": NOBOOT + pair() + OLD + brk(1),
    "break_after_panel": NOBOOT + pair() + OLD + brk(15),
    "break_during_copy": NOBOOT + pair(bat=5000) + OLD + brk(20),
    "break_at_the_first_check": NOBOOT + pair() + OLD + brk(7),
    "break_during_second_copy": NOBOOT + pair(sys=5000) + OLD + brk(33),
    "break_at_the_check_after_the_copies": NOBOOT + pair() + OLD + brk(38),
    "break_at_prompt": args("DOS", "/NOBOOT", "/PROMPT", "/DELAY=0") + pair() + OLD + keys([ord("y")]) + brk(40),
    "break_at_the_second_key": args("DOS", "/NOBOOT", "/PROMPT", "/DELAY=0") + pair() + OLD + keys([0, 59]) + brk(41),
    "break_in_the_wait": args("DOS", "/DELAY=5000") + pair() + OLD + cut(1, 1200),
    "break_in_the_second_wait": args("DOS", "/COLD", "/DELAY=100000") + pair() + OLD + cut(2, 10),
    "break_at_the_delay_line": args("DOS", "/DELAY=0") + pair() + OLD + brk(39),
    "break_at_the_last_check": args("DOS", "/DELAY=0") + pair() + OLD + brk(40),
    "break_at_the_restart": args("DOS", "/DELAY=0") + pair() + OLD + brk(41),
    "break_at_the_last_check_of_noboot": NOBOOT + pair() + OLD + brk(40),
    "break_as_noboot_ends": NOBOOT + pair() + OLD + brk(41),
    # A newline in the directory: the announced paths hold it as CR LF.
    "bootdir_with_a_newline": NOBOOT + env("C:\\P\nQ") + pair(where="C:\\P\nQ") + OLD,
    "same_file_missed": args("AUTOEXEC", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0") + file("C:\\AUTOEXEC.BAT", 212)
                        + file("C:\\AUTOEXEC.SYS", 40) + file("C:\\CONFIG.SYS", 10)
                        + fault(SAME_FILE_MISSED, 0, "C:\\AUTOEXEC.BAT"),
    "same_file_missed_on_a_plain_copy": NOBOOT + pair() + OLD + fault(SAME_FILE_MISSED, 0, "C:\\CONFIG.SYS"),
    "read_fails_at_the_end_of_whole_blocks": NOBOOT + pair(bat=2048) + OLD
                                             + fault(READ_FAILS_AT_END, 0, "C:\\ZELKA\\DOS.BAT"),
    "read_fails_at_the_end_of_a_short_block": NOBOOT + pair(sys=2047) + OLD
                                              + fault(READ_FAILS_AT_END, 0, "C:\\ZELKA\\DOS.SYS"),
    "same_file_read_fails_at_the_end": args("AUTOEXEC", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0")
                                       + file("C:\\AUTOEXEC.BAT", 1024) + file("C:\\AUTOEXEC.SYS", 4)
                                       + fault(READ_FAILS_AT_END, 0, "C:\\AUTOEXEC.BAT"),
    "old_tail_kept": NOBOOT + pair(sys=300) + file("C:\\AUTOEXEC.BAT", 43) + file("C:\\CONFIG.SYS", 2000)
                     + fault(OLD_TAIL_KEPT, 0, "C:\\CONFIG.SYS"),
    "old_tail_shorter": args("DOS", "/DELAY=0") + pair() + OLD + fault(OLD_TAIL_KEPT, 0, "C:\\AUTOEXEC.BAT"),
    "log_full_after_the_panel": NOBOOT + pair() + OLD + fault(OUT_FAILS_AFTER, 150),
    "log_full_in_the_panel": NOBOOT + pair() + OLD + fault(OUT_FAILS_AFTER, 40),
    "log_short_in_the_copies": args("DOS", "/DELAY=0") + pair() + OLD + fault(OUT_SHORT_AFTER, 200),
    "log_full_at_once": args("DOS", "/COLD", "/DELAY=0") + pair() + OLD + fault(OUT_FAILS_AFTER, 0),
    "console_short_on_a_device": NOBOOT + pair() + OLD + device_out() + fault(OUT_SHORT_AFTER, 181),
    "errors_fail": NOBOOT + pair() + fault(ERR_FAILS_AFTER, 30) + fault(OUT_SHORT_AFTER, 190),
    "errors_short": args("DOS", "/FAST") + fault(ERR_SHORT_AFTER, 10),
    "help_lost": fault(ERR_FAILS_AFTER, 0),
    # Drive C: with little room, in units of 2048 bytes.
    "no_room_for_config": NOBOOT + pair(sys=7000) + OLD + room(2, 4096),
    "room_just_enough": args("DOS", "/DELAY=0") + pair(sys=6144) + OLD + room(2, 4096),
    "room_of_the_old_file": NOBOOT + pair(bat=3000) + file("C:\\AUTOEXEC.BAT", 4000, seed=9)
                            + file("C:\\CONFIG.SYS", 10, seed=8) + room(2, 0),
    "full_disk": NOBOOT + pair() + room(2, 2047),
    "room_on_another_drive": NOBOOT + pair() + OLD + drives(1) + room(3, 0),
    # A DOS that reads a startup file of its own ahead of CONFIG.SYS.
    "freedos_fdconfig_refused": args("DOS", "/DELAY=0") + pair() + file("C:\\FDCONFIG.SYS", 60)
                                + file("C:\\FDAUTO.BAT", 40) + runs(FREEDOS),
    "freedos_fdconfig_read_only": NOBOOT + pair() + OLD + file("C:\\FDCONFIG.SYS", 60, READ_ONLY) + runs(FREEDOS),
    "freedos_fdconfig_a_directory": NOBOOT + pair() + OLD + file("C:\\FDCONFIG.SYS", 0, DIR) + runs(FREEDOS),
    "freedos_without_fdconfig": NOBOOT + pair() + OLD + file("C:\\DCONFIG.SYS", 20) + runs(FREEDOS),
    "freedos_fdconfig_with_a_break": NOBOOT + pair() + OLD + file("C:\\FDCONFIG.SYS", 60) + runs(FREEDOS) + brk(20),
    "freedos_probe_then_a_break": NOBOOT + pair() + OLD + runs(FREEDOS) + brk(22),
    "dr_dos_dconfig_refused": NOBOOT + pair() + OLD + file("C:\\DCONFIG.SYS", 20) + runs(DR_DOS),
    "dosbox_restart_refused": args("DOS", "/DELAY=0") + pair() + OLD + runs(DOSBOX),
    "dosbox_cold_refused_with_a_break": args("DOS", "/COLD") + pair() + OLD + runs(DOSBOX) + brk(20),
    "dosbox_noboot_installs": NOBOOT + pair() + OLD + runs(DOSBOX),
    "dosbox_refusal_cut": args("DOS") + pair() + OLD + runs(DOSBOX) + fault(ERR_SHORT_AFTER, 40),
    "dr_dos_refusal_cut": NOBOOT + pair() + OLD + file("C:\\DCONFIG.SYS", 20) + runs(DR_DOS) + fault(ERR_SHORT_AFTER, 40),
    "ms_dos_with_a_stray_fdconfig": NOBOOT + pair() + OLD + file("C:\\FDCONFIG.SYS", 60) + runs(MS_DOS),
}

os.makedirs(OUT, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
print(len(seeds), "seeds in", OUT)
