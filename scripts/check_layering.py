#!/usr/bin/python3
"""Checks that the source folders depend on each other only as the layering allows.

Maps every production source (*.h, *.cpp, *.cc outside tests/, build*/ and scripts/) and each of
its includes to a folder, and prints one line per include that the table below does not allow,
that brings a POSIX header where none may be, or that closes a cycle between folders. Exits 1
when it prints any, else 0 with a one-line summary. Usage: check_layering.py [SOURCE_ROOT]
"""
import os
import pathlib
import re
import sys

# Who may include whom. A row names a folder as a unit: every sub-folder of host/ is a unit of
# its own (row "host/*"), as are platform/com, platform/win, platform/mfc, platform/mfc/qt and
# addin/excel.
OS = {"platform/com", "platform/win", "platform/mfc", "base"}
CONTRACT = {"addin/excel"} | OS  # what every add-in folder may see below it
LEAVES = {"link", "options", "util", "res"}
ALLOWED = {
    "base": set(),  # shared by the stand-ins and the add-in, platform-free
    "fonts": {"base"},  # text measure of the stand-ins (never the add-in's: it asks Excel)
    "platform/com": {"base"},
    "platform/win": {"platform/com", "base"},
    "platform/mfc": {"platform/win", "platform/com", "base"},
    # The graphical UI driver: a module on Qt that only the program loads (app/ includes its
    # entry point's header); nothing of the add-in or the framework may reach it.
    "platform/mfc/qt": {"platform/mfc", "platform/win", "platform/com", "base"},
    "addin/excel": OS,  # the Excel and Office interfaces: a contract, no code
    "link": CONTRACT, "util": CONTRACT, "res": CONTRACT,
    "options": {"util", "res"} | CONTRACT,  # the option pages are built from resources and use the utilities
    "reader": LEAVES | CONTRACT,
    "shapes": LEAVES | CONTRACT,
    "import": {"reader", "shapes"} | LEAVES | CONTRACT,
    "addin": {"import", "reader", "shapes"} | LEAVES | CONTRACT,
    "host/*": {"host/*", "addin/excel", "fonts"} | OS,  # implements addin/excel; only cycles are checked inside
    "companion": {"link", "fonts"} | OS,  # the companion decodes link/ records
    "connector": {"addin/excel"} | OS,  # a stand-in the add-in reaches by COM only
}
ALLOWED["app"] = set(ALLOWED)  # the programs sit on top of everything
ADDIN = {"addin", "addin/excel", "import", "link", "reader", "shapes", "options", "util", "res"}
STAND_INS = {"host/*", "companion", "connector", "app"}  # the stand-ins and the programs
# The platform layer, and the stand-ins and programs that exist only on this system (a Windows
# build swaps platform/ for the real thing and drops them), may include POSIX headers.
PLATFORM_AWARE = {"platform/com", "platform/win", "platform/mfc"} | STAND_INS
POSIX_HEADER = re.compile(
    r"(sys|linux|asm|bits|netinet|arpa|net)/.+|(unistd|fcntl|dlfcn|pthread|sched|poll|pwd|grp|dirent"
    r"|link|termios|semaphore|spawn|syslog|netdb|mqueue|libgen|glob|fnmatch|strings|elf|execinfo"
    r"|langinfo|ucontext)\.h")

# Known exceptions, to be paid off rather than added to: (file, include) -> why it is here.
ALLOW = {
    # The affinity mask, behind #ifdef __linux__: the standard library counts the machine's
    # processors, not those the process may run on; elsewhere base/ falls back on that count.
    ("base/cores.cpp", "<sched.h>"): "the usable cores",
}

INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^">]+)[">]')


def row(unit):  # the table row of a folder unit
    return "host/*" if unit.startswith("host/") else unit


def unit_of(path):
    """The folder unit of a path from the source root, or None outside the table."""
    parts = path.split("/")
    n = 2 if len(parts) > 2 and (parts[0] in ("host", "platform") or parts[:2] == ["addin", "excel"]) else 1
    if parts[:3] == ["platform", "mfc", "qt"] and len(parts) > 3:
        n = 3
    unit = "/".join(parts[:n])
    return unit if row(unit) in ALLOWED else None


def sources(root):
    """The production sources below root, as paths from root."""
    for top, dirs, files in os.walk(root):
        here = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs if d != "tests" and not d.startswith(".") and
                         not (here == "." and (d.startswith("build") or d == "scripts")))
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".cc")):
                yield os.path.normpath(os.path.join(here, name))


def reason(a, b):
    if row(a) in ADDIN and row(b) in STAND_INS:
        return "the add-in sees Excel only through addin/excel and the companion only through link/"
    if row(a) in ADDIN and b == "fonts":
        return "the add-in measures no text: it asks Excel"
    if a.startswith("platform/"):
        return "platform/ depends on nothing of ours outside platform/ and base/"
    return "against the direction of dependencies"


def find_cycles(edges):
    """One cycle per back edge of a depth-first walk, each a list of folders with first == last."""
    cycles, done, stack = [], set(), []

    def walk(u):
        stack.append(u)
        for v in sorted(b for a, b in edges if a == u):
            if v in stack:  # written from its least folder, so that it reads the same every time
                loop = stack[stack.index(v):]
                first = loop.index(min(loop))
                cycles.append(loop[first:] + loop[:first + 1])
            elif v not in done:
                walk(v)
        done.add(stack.pop())

    for u in sorted({a for a, _ in edges}):
        if u not in done:
            walk(u)
    return cycles


def folder_rows(root):
    """A violation for each folder of the top CMakeLists.txt's QG_FOLDERS without a table row."""
    path = pathlib.Path(root, "CMakeLists.txt")
    text = path.read_text(encoding="utf-8") if path.exists() else ""
    found = re.search(r"set\(QG_FOLDERS([^)]*)\)", text)
    line = text[:found.start()].count("\n") + 1 if found else 0
    return [f"CMakeLists.txt:{line}: QG_FOLDERS names {f}, which has no row in the layering table"
            for f in (found.group(1).split() if found else []) if f != "host" and f not in ALLOWED]


def check(root, allow=ALLOW):
    """(violations, summary, exceptions not used) for the source tree at root."""
    out, edges, used, files, includes = folder_rows(root), {}, set(), 0, 0
    for path in sources(root):
        a = unit_of(path)
        if a is None:
            continue
        files += 1
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as lines:
            found = [(n, m.groups()) for n, m in enumerate(map(INCLUDE.match, lines), 1) if m]
        for number, (bracket, name) in found:
            includes += 1
            shown = f"<{name}>" if bracket == "<" else name
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            target = beside if os.path.exists(os.path.join(root, beside)) else os.path.normpath(name)
            b = "system" if POSIX_HEADER.fullmatch(name) else None if bracket == "<" else unit_of(target)
            if b is None or b == a or (b == "system" and row(a) in PLATFORM_AWARE):
                continue
            if (path, shown) in allow:
                used.add((path, shown))
                continue
            where = f"{path}:{number}: includes {shown}"
            if b == "system":
                out.append(f"{where} ({a} → system): a POSIX header outside platform/ and the stand-ins")
                continue
            edges.setdefault((a, b), where)
            if row(b) not in ALLOWED[row(a)]:
                out.append(f"{where} ({a} → {b}): {reason(a, b)}")
    reported = set()
    for cycle in find_cycles(edges):
        for edge in zip(cycle, cycle[1:]):
            if edge not in reported:
                reported.add(edge)
                out.append(f"{edges[edge]} ({edge[0]} → {edge[1]}): cycle {' → '.join(cycle)}")
    folders = {u for edge in edges for u in edge}
    summary = (f"layering: {files} files, {includes} includes, {len(edges)} dependencies between"
               f" {len(folders)} folders, no violations ({len(used)} known exceptions)")
    return out, summary, set(allow) - used


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out, summary, unused = check(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, ".."))
    for file, name in sorted(unused):
        print(f"check_layering: {file} no longer includes {name}: drop its exception", file=sys.stderr)
    print("\n".join(out) if out else summary)
    return 1 if out else 0


if __name__ == "__main__":
    sys.exit(main())
