"""The Debian package: built with cpack -G DEB from the build directory, its control fields
and files (programs, shipped data, man page) checked, unpacked with dpkg -x into a scratch folder, and the system run from
there in tmux: the first run sets a data directory up from the package's shipped files, the
calendar's Options command goes to the package's notice program and back, and Quit ends."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

BUILD_DIR = None
SOURCE_DIR = None
TODAY = "2026-05-07 09:00:00"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed")
        cls.root = tempfile.mkdtemp(prefix="tallimo-package-")
        out = os.path.join(cls.root, "out")
        done = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD_DIR,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=300)
        if done.returncode != 0:
            raise AssertionError("cpack failed:\n" + done.stdout)
        packages = glob.glob(os.path.join(out, "*.deb"))
        if len(packages) != 1:
            raise AssertionError(f"cpack made {packages}")
        cls.package = packages[0]
        cls.unpacked = os.path.join(cls.root, "unpacked")
        subprocess.run(["dpkg", "-x", cls.package, cls.unpacked], check=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.package, name], check=True,
                              capture_output=True, text=True).stdout.strip()

    def test_control_fields_declare_what_the_programs_need(self):
        self.assertEqual(self.field("Package"), "tallimo")
        depends = self.field("Depends")
        # No terminal library is linked; the terminal descriptions are the system's.
        for package in ("libc6", "ncurses-base"):
            self.assertIn(package, depends)
        self.assertIn("libasound2", self.field("Recommends"))

    def test_programs_and_shipped_files_are_in_place(self):
        usr = os.path.join(self.unpacked, "usr")
        for program in ("tallimo", "TAL_CAL", "Tal_Sys"):
            self.assertTrue(os.access(os.path.join(usr, "bin", program), os.X_OK), program)
        for name in os.listdir(os.path.join(SOURCE_DIR, "data")):
            self.assertEqual(read_bytes(os.path.join(usr, "share", "tallimo-defaults", name)),
                             read_bytes(os.path.join(SOURCE_DIR, "data", name)), name)
        # The man page of the tallimo command.
        with open(os.path.join(SOURCE_DIR, "doc", "tallimo.1"), "rb") as f:
            self.assertEqual(read_bytes(os.path.join(usr, "share", "man", "man1", "tallimo.1")),
                             f.read())
        # Nothing of the build or the tests comes along.
        found = []
        for top, _dirs, names in os.walk(usr):
            found += [os.path.relpath(os.path.join(top, name), usr) for name in names]
        self.assertFalse([name for name in found if "test" in name.lower()], found)

    def test_the_system_runs_from_the_unpacked_package(self):
        bin_dir = os.path.join(self.unpacked, "usr", "bin")
        data = os.path.join(self.root, "home", "calendar")
        with th.Terminal() as term:
            term.start([os.path.join(bin_dir, "tallimo"), data], faketime=TODAY,
                       env={"HOME": os.path.join(self.root, "home")})
            term.wait_for("May           2026")
            term.wait_stable()
            # The first run took the package's shipped files.
            shipped = os.path.join(self.unpacked, "usr", "share", "tallimo-defaults")
            self.assertEqual(read_bytes(os.path.join(data, "Tal_Help.DOS")),
                             read_bytes(os.path.join(shipped, "Tal_Help.DOS")))
            options = read_bytes(os.path.join(data, "Tal_Opt.dat")).split(b"\r\n")
            self.assertEqual(options[0], (data + "/").encode())
            # The package's notice program serves the calendar's Options command.
            term.send_keys("M-o")
            term.wait_for("OPTIONS SCREEN")
            term.wait_stable()
            term.send_keys("M-s")
            term.wait_for("May           2026")
            term.wait_stable()
            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)
        self.assertEqual(read_bytes(os.path.join(data, "Tal_Temp.bat")), b"\r\n")


if __name__ == "__main__":
    th.run_tests(globals(), {"--build-dir": "BUILD_DIR", "--source-dir": "SOURCE_DIR"},
                 needs_faketime=True)
