"""End-to-end tests of hostile data directory names: blanks, quotes, shell metacharacters,
command substitutions, a leading '-', bytes that are not UTF-8, a 4,000-byte path, a
symbolic link and a relative path. Each goes through the launcher (the notice program it
starts gets the directory as its one argument) and through the notice program's Calendar
button; the options file names the directory in line 1; the children inherit descriptors
0 to 2 only; no command hidden in a name ever runs.

The program started is a probe that records how it was started. Names reach the pane
through a small script that builds them with printf, so the terminal only sees ASCII."""

import os
import shutil
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

TALLIMO = None
TAL_CAL = None
TAL_SYS = None
PROBE = None


def octal(data):
    return "".join(f"\\{b:03o}" for b in data)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class HostileNames(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tallimo-names-e2e-")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def bin(self, name, programs):
        """A directory of programs: (file name, source) pairs."""
        directory = os.path.join(self.root, name)
        shutil.rmtree(directory, ignore_errors=True)
        os.mkdir(directory)
        for target, source in programs:
            shutil.copy2(source, os.path.join(directory, target))
        return directory

    def run_with_name(self, program, argument, steps, cwd):
        """Runs program with the argument's bytes, built inside the pane, and takes the
        steps: ("text", t) waits for t on a settled screen, ("file", f) waits for f to
        appear, ("keys", k) types k."""
        script = os.path.join(self.root, "run.sh")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nexec "{program}" "$(printf \'{octal(argument)}\')"\n')
        os.chmod(script, stat.S_IRWXU)
        with th.Terminal() as term:
            term.start([script], cwd=cwd)
            for kind, value in steps:
                if kind == "text":
                    term.wait_for(value)
                    term.wait_stable()
                elif kind == "file":
                    deadline = time.monotonic() + 10
                    while not os.path.exists(value):
                        self.assertLess(time.monotonic(), deadline, f"{value} never appeared")
                        time.sleep(0.02)
                else:
                    term.send_keys(value)
            return term.wait_for_exit()

    def probe_runs(self, directory):
        runs = []
        log = os.path.join(directory, "probe.log")
        if os.path.exists(log):
            for line in read_bytes(log).decode().splitlines():
                fields = dict(word.split("=", 1) for word in line.split()[1:])
                args = [bytes.fromhex(w.split("=", 1)[1]) for w in line.split()[1:]
                        if w.startswith("arg=")]
                runs.append((line.split()[0], args, bytes.fromhex(fields["cwd"]),
                             sorted(int(n) for n in fields["fds"].split(","))))
        return runs

    def check_name(self, argument, cwd=None, canonical=None):
        cwd = cwd or self.root
        absolute = os.path.normpath(os.path.join(os.fsencode(cwd), argument))
        canonical = canonical or absolute
        prefix = absolute + b"/"
        launcher_bin = self.bin("launcher-bin", [("tallimo", TALLIMO), ("TAL_CAL", TAL_CAL),
                                                ("Tal_Sys", PROBE)])
        status = self.run_with_name(
            os.path.join(launcher_bin, "tallimo"), argument,
            [("text", "Tallimo System 2.0"), ("keys", "M-o"),
             ("file", os.path.join(launcher_bin, "probe.log")),
             ("text", "Tallimo System 2.0"), ("keys", "Escape")], cwd)
        self.assertEqual(status, 0)
        # The notice program got the directory, made absolute, as its one argument, ran in
        # it, and inherited nothing but the terminal.
        self.assertEqual(self.probe_runs(launcher_bin),
                         [("Tal_Sys", [prefix], os.path.realpath(canonical), [0, 1, 2])])
        options = read_bytes(os.path.join(canonical, b"Tal_Opt.dat"))
        self.assertEqual(options.split(b"\r\n")[0], prefix)
        self.assertEqual(read_bytes(os.path.join(canonical, b"Tal_Temp.bat")), b"\r\n")
        # The stand-in did not serve the Options request, as the real program would have.
        lines = options.split(b"\r\n")
        lines[1] = b""
        with open(os.path.join(canonical, b"Tal_Opt.dat"), "wb") as f:
            f.write(b"\r\n".join(lines))

        notice_bin = self.bin("notice-bin", [("Tal_Sys", TAL_SYS), ("TAL_CAL", PROBE)])
        status = self.run_with_name(
            os.path.join(notice_bin, "Tal_Sys"), prefix,
            [("text", "NO EVENTS TO BE REMINDED OF TODAY"), ("keys", "M-c"),
             ("file", os.path.join(notice_bin, "probe.log")),
             ("text", "NO EVENTS TO BE REMINDED OF TODAY"), ("keys", "M-o")], cwd)
        self.assertEqual(status, 0)
        self.assertEqual(self.probe_runs(notice_bin),
                         [("TAL_CAL", [], os.path.realpath(canonical), [0, 1, 2])])
        self.assertEqual(read_bytes(os.path.join(canonical, b"Tal_Opt.dat")).split(b"\r\n")[0],
                         prefix)
        for base, _, files in os.walk(self.root):
            self.assertNotIn("CANARY", files, base)

    def test_names(self):
        root = os.fsencode(self.root)
        names = [
            b"my data",
            b"it's \"quoted\"",
            b"semi;colon|pipe&amp",
            b"$(touch CANARY)",
            b"`touch CANARY`",
            b"caf\xc3\xa9 \xff\xfe",
        ]
        for name in names:
            with self.subTest(name=name):
                self.check_name(root + b"/" + name)

    def test_a_leading_dash_is_an_option_unless_written_as_a_path(self):
        launcher_bin = self.bin("launcher-bin", [("tallimo", TALLIMO), ("TAL_CAL", PROBE)])
        script = os.path.join(self.root, "run.sh")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nexec "{launcher_bin}/tallimo" -leading\n')
        os.chmod(script, stat.S_IRWXU)
        with th.Terminal() as term:
            term.start([script], cwd=self.root)
            self.assertNotEqual(term.wait_for_exit(), 0)
            rows = [row for row in term.screen() if row.strip()]
            self.assertIn("-leading", rows[0])
        self.assertFalse(os.path.exists(os.path.join(self.root, "-leading")))
        self.assertFalse(os.path.exists(os.path.join(launcher_bin, "probe.log")))
        self.check_name(b"./-leading", cwd=self.root)

    def test_a_relative_path(self):
        self.check_name(b"rel dir/../rel/data", cwd=self.root)

    def test_a_symbolic_link(self):
        real = os.path.join(self.root, "real")
        os.mkdir(real)
        link = os.path.join(self.root, "link")
        os.symlink(real, link)
        self.check_name(os.fsencode(link), canonical=os.fsencode(real))

    def test_a_path_of_four_thousand_bytes(self):
        path = os.fsencode(self.root)
        while len(path) < 4000 - 201:
            path += b"/" + b"d" * 200
        path += b"/" + b"e" * (4000 - len(path) - 1)
        self.assertEqual(len(path), 4000)
        self.check_name(path)


if __name__ == "__main__":
    th.run_tests(globals(), {"--tallimo": "TALLIMO", "--tal-cal": "TAL_CAL",
                             "--tal-sys": "TAL_SYS", "--probe": "PROBE"})
