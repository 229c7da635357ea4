#!/usr/bin/env python3
"""Checks the source tree against the table of targets in ARCHITECTURE.md.

Each row names a folder under src/, its CMake targets and the folders it links to. A file
may include headers of its own folder and of every folder reachable through those links;
the folders with a CMakeLists.txt, the targets they define and the targets they link must
all agree with the table. A link in the table or in a CMakeLists.txt that no file of the
folder includes anything of is a disagreement too: the table says what each folder uses.
Prints each disagreement and fails when there is one.
"""

import pathlib
import re
import sys

ROW = re.compile(r"^\|\s*`([a-z_/]+/)`\s*\|(.*)\|(.*)\|\s*$")
NAME = re.compile(r"`([A-Za-z_]+/?[A-Za-z_/]*)`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
DEFINES = re.compile(r"add_(?:library|executable)\(\s*([A-Za-z_]+)")
LINKS = re.compile(r"target_link_libraries\(\s*([A-Za-z_]+)([^)]*)\)", re.DOTALL)


def read_table(architecture):
    folders = {}  # folder -> (targets, linked folders)
    for line in architecture.read_text().splitlines():
        match = ROW.match(line)
        if match:
            folder, targets, links = match.groups()
            folders[folder] = (set(NAME.findall(targets)), set(NAME.findall(links)))
    return folders


def owner(folders, path):
    """The deepest table folder that holds `path` (relative to src/), or None."""
    best = None
    for folder in folders:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def reachable(folders, start):
    seen, todo = set(), [start]
    while todo:
        folder = todo.pop()
        if folder in seen or folder not in folders:
            continue
        seen.add(folder)
        todo.extend(folders[folder][1])
    return seen


def main(root):
    root = pathlib.Path(root)
    src = root / "src"
    folders = read_table(root / "ARCHITECTURE.md")
    problems = []
    if not folders:
        problems.append("ARCHITECTURE.md has no table of targets")
    for folder, (_, links) in folders.items():
        if not (src / folder / "CMakeLists.txt").is_file():
            problems.append(f"table row {folder} has no src/{folder}CMakeLists.txt")
        for link in links:
            if link not in folders:
                problems.append(f"table row {folder} links to {link}, which has no row")

    target_folder = {}
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        folder = cmake.parent.relative_to(src).as_posix() + "/"
        defined = set(DEFINES.findall(cmake.read_text()))
        if folder == "./":
            continue
        if folder not in folders:
            if defined:
                problems.append(f"src/{folder} defines {sorted(defined)} but has no table row")
            continue
        if defined != folders[folder][0]:
            problems.append(f"src/{folder} defines {sorted(defined)}, "
                            f"the table says {sorted(folders[folder][0])}")
        for target in defined:
            target_folder[target] = folder

    used = {folder: set() for folder in folders}  # folder -> folders its files include
    for source in sorted(src.rglob("*")):
        if source.suffix not in (".cpp", ".h"):
            continue
        folder = owner(folders, source.relative_to(src).as_posix())
        for header in INCLUDE.findall(source.read_text(errors="replace")):
            if folder is not None and (src / header).is_file():
                used[folder].add(owner(folders, header))

    for folder, (_, links) in folders.items():
        for link in sorted(links - used[folder]):
            problems.append(f"table row {folder} links to {link}, "
                            f"but no file of src/{folder} includes a header of it")

    for cmake in sorted(src.rglob("CMakeLists.txt")):
        for target, linked in LINKS.findall(cmake.read_text()):
            folder = target_folder.get(target)
            if folder is None:
                continue
            allowed = reachable(folders, folder)
            for name in re.findall(r"\b(tallimo_[a-z_]+|TAL_CAL|Tal_Sys)\b", linked):
                if name == "tallimo_warnings":
                    continue
                if name not in target_folder:
                    problems.append(f"{target} links {name}, which no table folder defines")
                elif target_folder[name] not in allowed:
                    problems.append(f"{target} (src/{folder}) links {name} "
                                    f"(src/{target_folder[name]}), not in the table")
                elif target_folder[name] != folder and target_folder[name] not in used[folder]:
                    problems.append(f"{target} (src/{folder}) links {name} "
                                    f"(src/{target_folder[name]}), but no file of "
                                    f"src/{folder} includes a header of it")

    for source in sorted(src.rglob("*")):
        if source.suffix not in (".cpp", ".h"):
            continue
        relative = source.relative_to(src).as_posix()
        folder = owner(folders, relative)
        if folder is None:
            problems.append(f"src/{relative} is in no folder of the table")
            continue
        allowed = reachable(folders, folder)
        for header in INCLUDE.findall(source.read_text(errors="replace")):
            if not (src / header).is_file():
                continue  # not one of ours (or relative to the file itself)
            included = owner(folders, header)
            if included not in allowed:
                problems.append(f"src/{relative} includes {header}: "
                                f"{folder} may not use {included}")

    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"{len(folders)} folders agree with ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
