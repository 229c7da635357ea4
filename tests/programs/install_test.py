#!/usr/bin/env python3
"""Installs the build with cmake --install into a scratch prefix, as the README does, and
checks what the install and the installed launcher do with data directories."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def snapshot(directory):
    """Every file under directory, by relative path, with its bytes."""
    files = {}
    for root, _dirs, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as handle:
                files[os.path.relpath(path, directory)] = handle.read()
    return files


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tallimo-install-")
        self.home = os.path.join(self.scratch, "home")
        self.prefix = os.path.join(self.home, ".local")
        # The default data directory for this home; the shipped files go beside it.
        self.data = os.path.join(self.prefix, "share", "tallimo")
        self.defaults = os.path.join(self.prefix, "share", "tallimo-defaults")
        with open(os.path.join(ARGS.source_data, "Tal_Opt.dat"), "rb") as handle:
            self.shipped_options = handle.read()

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def install(self):
        done = subprocess.run(
            [ARGS.cmake, "--install", ARGS.build_dir, "--prefix", self.prefix],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout)

    def run_launcher(self, *arguments):
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.home, "TERM": "xterm-256color"}
        # No terminal: the calendar refuses to start, after the launcher set the directory up.
        return subprocess.run([os.path.join(self.prefix, "bin", "tallimo"), *arguments],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=environment, timeout=30)

    def test_install_over_a_data_directory_keeps_every_file_of_it(self):
        os.makedirs(self.data)
        lines = self.shipped_options.split(b"\r\n")
        lines[0] = (self.data + "/").encode()
        lines[4] = b" 0 " if lines[4] != b" 0 " else b"-1 "  # an option the user changed
        files = {
            "Tal_Opt.dat": b"\r\n".join(lines),
            "Tal_Evnt.dat": b"2449719,1,1,1995,1,\"New Year's Day\",\"Holiday\xad1\xadYearly\xad\"\r\n",
        }
        for name, content in files.items():
            with open(os.path.join(self.data, name), "wb") as handle:
                handle.write(content)
        before = snapshot(self.data)

        for _ in range(2):  # an install and a reinstall
            self.install()
            after = snapshot(self.data)
            self.assertEqual(after, before)
            self.assertEqual(snapshot(self.defaults)["Tal_Opt.dat"], self.shipped_options)
            for program in ("tallimo", "tallimo-ical", "TAL_CAL", "Tal_Sys"):
                self.assertTrue(os.access(os.path.join(self.prefix, "bin", program), os.X_OK))

        # Its first start on the directory is no first run either.
        self.run_launcher()
        self.assertEqual(snapshot(self.data), after)

    def test_only_the_icalendar_program_loads_libical_and_tallimo_hands_it_export(self):
        self.install()
        tallimo = os.path.join(self.prefix, "bin", "tallimo")
        for program, wants in (("tallimo", False), ("tallimo-ical", True)):
            done = subprocess.run(["objdump", "-p", os.path.join(self.prefix, "bin", program)],
                                  stdout=subprocess.PIPE, text=True, check=True, timeout=30)
            needed = " ".join(line for line in done.stdout.splitlines() if "NEEDED" in line)
            self.assertEqual("libical" in needed, wants, f"{program}: {needed}")
        os.makedirs(self.data)
        with open(os.path.join(self.data, "Tal_Evnt.dat"), "wb") as handle:
            handle.write(b"2449719,1,1,1995,1,\"New Year\",\"Holiday\xad1\xadYearly\xad\"\r\n")
        calendar = os.path.join(self.scratch, "out.ics")
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.home}
        done = subprocess.run([tallimo, "export", calendar, self.data + "/"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment,
                              timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(calendar, "rb") as handle:
            self.assertIn(b"SUMMARY:New Year", handle.read())
        # Its usage comes from the program that runs it, options and all.
        done = subprocess.run([tallimo, "help", "export"], stdout=subprocess.PIPE, env=environment,
                              text=True, timeout=30)
        self.assertEqual(done.returncode, 0)
        self.assertIn("--vdir", done.stdout)

    def test_first_run_copies_the_installed_defaults_into_a_new_directory(self):
        self.install()
        defaults = os.path.join(self.defaults, "Tal_Opt.dat")
        # Changed after the install, so the copy shows where the launcher took it from
        # (the source tree's data/ would give the unchanged file).
        lines = self.shipped_options.split(b"\r\n")
        lines[5] = b" 7 "
        with open(defaults, "wb") as handle:
            handle.write(b"\r\n".join(lines))

        fresh = os.path.join(self.scratch, "fresh")
        self.run_launcher(fresh)
        with open(os.path.join(fresh, "Tal_Opt.dat"), "rb") as handle:
            installed = handle.read().split(b"\r\n")
        self.assertEqual(installed[0], (fresh + "/").encode())
        self.assertEqual(installed[1:], lines[1:])
        # The help file goes with it, as it was installed from the source tree.
        with open(os.path.join(ARGS.source_data, "Tal_Help.DOS"), "rb") as handle:
            shipped_help = handle.read()
        for directory in (self.defaults, fresh):
            with open(os.path.join(directory, "Tal_Help.DOS"), "rb") as handle:
                self.assertEqual(handle.read(), shipped_help, directory)


    def test_the_first_run_without_an_argument_sets_up_the_default_directory(self):
        # The README's install: share/tallimo, the default data directory for this home,
        # does not exist until the first run.
        self.install()
        self.assertFalse(os.path.exists(self.data))
        self.run_launcher()
        with open(os.path.join(self.data, "Tal_Opt.dat"), "rb") as handle:
            installed = handle.read()
        self.assertEqual(installed.split(b"\r\n")[0], (self.data + "/").encode())
        self.assertEqual(installed.split(b"\r\n")[1:], self.shipped_options.split(b"\r\n")[1:])
        help_file = os.path.join(ARGS.source_data, "Tal_Help.DOS")
        if os.path.exists(help_file):
            with open(help_file, "rb") as shipped, \
                    open(os.path.join(self.data, "Tal_Help.DOS"), "rb") as copied:
                self.assertEqual(copied.read(), shipped.read())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-data", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
