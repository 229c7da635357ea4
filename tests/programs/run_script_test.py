#!/usr/bin/env python3
"""Runs tools/run.sh with stand-ins on PATH: the real cmake configures, with GoogleTest and
Google Benchmark made unfindable, so the configuration proves that running the system
needs neither; the build step leaves a stand-in tallimo that records how it was run.
The script runs from a scratch tree (the sources linked, tools/ copied), so whatever build
directory it picks lies in the scratch folder, never in the real one."""

import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ARGS = None

CMAKE_STAND_IN = """#!/bin/sh
echo "$*" >> "{log}"
case " $* " in
  *" -S "*) exec "{cmake}" "$@" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \\
               -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON ;;
  *" --build "*) dir=$2
     mkdir -p "$dir/src/programs"
     for program in tallimo Tal_Sys TAL_CAL; do
       printf '#!/bin/sh\\necho "$0 $*" >> "{log}"\\necho "(the calendar)"\\nexit 3\\n' \\
         > "$dir/src/programs/$program"
       chmod +x "$dir/src/programs/$program"
     done ;;
esac
"""

# Every package looked for counts as installed; the names are recorded.
DPKG_QUERY_STAND_IN = """#!/bin/sh
for last in "$@"; do :; done
echo "$last" >> "{packages}"
printf 'install ok installed'
"""


def write_program(path, text):
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tallimo-run-")
        self.tree = os.path.join(self.scratch, "tree")
        os.makedirs(self.tree)
        for name in os.listdir(ARGS.source):
            if name == "tools":
                shutil.copytree(os.path.join(ARGS.source, name), os.path.join(self.tree, name))
            elif not name.startswith(("build", ".git")):
                os.symlink(os.path.join(ARGS.source, name), os.path.join(self.tree, name))
        self.build = os.path.join(self.tree, "build-run")
        self.log = os.path.join(self.scratch, "log")
        self.packages = os.path.join(self.scratch, "packages")
        shims = os.path.join(self.scratch, "bin")
        os.makedirs(shims)
        write_program(os.path.join(shims, "cmake"),
                      CMAKE_STAND_IN.format(log=self.log, cmake=ARGS.cmake))
        write_program(os.path.join(shims, "dpkg-query"),
                      DPKG_QUERY_STAND_IN.format(packages=self.packages))
        self.environment = dict(os.environ, PATH=shims + ":/usr/bin:/bin")
        for name in ("TALLIMO_BUILD_DIR", "TALLIMO_RUN_BUILD_DIR"):
            self.environment.pop(name, None)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def run_script(self, *arguments):
        return subprocess.run([os.path.join(self.tree, "tools", "run.sh"), *arguments],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, env=self.environment,
                              timeout=240)

    def lines(self, path):
        with open(path, encoding="utf-8") as handle:
            return handle.read().splitlines()

    def readme(self):
        with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as handle:
            return handle.read()

    def test_builds_only_the_programs_and_says_once_how_to_install_them(self):
        first = self.run_script("/some/data")
        self.assertEqual(first.returncode, 3, first.stderr)  # the system's own status
        programs = os.path.join(self.build, "src", "programs")
        said, calendar = first.stdout.split("(the calendar)\n")
        self.assertEqual(calendar, "")  # all of it before the calendar takes the screen
        self.assertIn("The programs are built in build-run/src/programs.", said)
        # The README's install line and its login lines, as they stand there.
        install = re.search(r"^    (cmake --install .*)$", self.readme(), re.M).group(1)
        self.assertEqual(install, "cmake --install build-run --prefix ~/.local")
        self.assertIn("\n  " + install + "\n", said)
        snippet = re.search(r"<!-- login-snippet -->\n```sh\n(.*?)```\n", self.readme(),
                            re.S).group(1)
        self.assertTrue(said.endswith("\n\n" + snippet), said)
        self.assertIn("~/.profile", said)
        for line in said.splitlines():
            self.assertLessEqual(len(line), 80, line)

        with open(os.path.join(self.build, "CMakeCache.txt"), encoding="utf-8") as handle:
            cache = handle.read()
        self.assertIn("TALLIMO_BUILD_TESTS:BOOL=OFF", cache)
        self.assertIn("TALLIMO_BUILD_BENCH:BOOL=OFF", cache)
        self.assertIn("CMAKE_BUILD_TYPE:STRING=Release", cache)
        packages = self.lines(self.packages)
        self.assertIn("libical-dev", packages)
        # The terminal library's headers serve only the tests' cross-check of the terminfo reader.
        for needed_only_by_tests in ("libgtest-dev", "libgmock-dev", "libbenchmark-dev",
                                     "libncurses-dev"):
            self.assertNotIn(needed_only_by_tests, packages)

        second = self.run_script()
        self.assertEqual(second.returncode, 3, second.stderr)
        self.assertEqual(second.stdout, "(the calendar)\n")
        log = self.lines(self.log)
        self.assertEqual([line for line in log if " -S " in f" {line} "][1:], [],
                         "an existing build directory is configured again")
        self.assertEqual([line for line in log if line.startswith(programs)],
                         [f"{programs}/tallimo /some/data", f"{programs}/tallimo "])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.source = os.path.abspath(ARGS.source)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
