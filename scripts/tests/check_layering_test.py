#!/usr/bin/python3
"""Runs scripts/check_layering.py over small made-up source trees and checks its verdicts."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SCRIPT = os.path.join(SCRIPTS, "check_layering.py")
sys.path.insert(0, SCRIPTS)
sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
import check_layering as layering  # noqa: E402

FOLDERS = "set(QG_FOLDERS\n  platform/com platform/win addin/excel util reader import addin host companion app)\n"

# A tree that keeps every rule; the test beside its reader breaks two, which shows that tests/
# folders are not read.
CLEAN = {
    "CMakeLists.txt": FOLDERS,
    "platform/com/types.h": "#include <cstdint>\n",
    "platform/win/window.cpp": '#include "platform/com/types.h"\n#include <sys/socket.h>\n#include <unistd.h>\n',
    "addin/excel/excel.h": '#include "platform/com/types.h"\n',
    "util/tokenizer.h": '#include "platform/win/window.h"\n',
    "reader/read_table.cpp": '#include "addin/excel/excel.h"\n#include "util/tokenizer.h"\n#include "internal/cells.h"\n',
    "reader/internal/cells.h": "#include <vector>\n",
    "import/run_import.cpp": '#include "reader/read_table.h"\n',
    "addin/xqg_addin.cpp": '#include "import/run_import.h"\n',
    "host/model/workbook.h": '#include "platform/com/types.h"\n',
    "host/excel/host.cpp": '#include "host/model/workbook.h"\n#include "addin/excel/excel.h"\n#include <fcntl.h>\n',
    "companion/session.cpp": '#include "platform/win/window.h"\n#include <unistd.h>\n',
    "app/main.cpp": '#include "addin/xqg_addin.h"\n#include "host/excel/host.h"\n#include <dlfcn.h>\n',
    "reader/tests/read_table_test.cpp": '#include "host/excel/host.h"\n#include <unistd.h>\n',
}

# name: (files added to CLEAN, exceptions, [(start of an expected line, words in its reason)]).
CASES = {
    "clean": ({}, {}, []),
    "POSIX header in the add-in": (
        {"util/cores.h": "#include <algorithm>\n#include <sched.h>\n"}, {},
        [("util/cores.h:2: includes <sched.h> (util → system)", "POSIX header")]),
    "the add-in reaches into the Excel stand-in": (
        {"reader/cell.cpp": '#include "host/excel/host.h"\n'}, {},
        [("reader/cell.cpp:1: includes host/excel/host.h (reader → host/excel)", "only through addin/excel")]),
    "the stand-ins share the fonts, the add-in may not": (
        {"fonts/font_metrics.cpp": "#include <vector>\n",
         "host/model/units.cpp": '#include "fonts/font_metrics.h"\n',
         "companion/layout.cpp": '#include "fonts/font_metrics.h"\n',
         "reader/cell_text.cpp": '#include "fonts/font_metrics.h"\n'}, {},
        [("reader/cell_text.cpp:1: includes fonts/font_metrics.h (reader → fonts)", "asks Excel")]),
    "platform reaches out, closing two cycles": (
        {"platform/win/clip.cpp": '#include "util/tokenizer.h"\n', "platform/com/bstr.cpp": '#include "util/tokenizer.h"\n'},
        {},
        [("platform/win/clip.cpp:1: includes util/tokenizer.h (platform/win → util)", "nothing of ours"),
         ("platform/com/bstr.cpp:1: includes util/tokenizer.h (platform/com → util)", "nothing of ours"),
         # each edge once, though util → platform/win lies on both cycles
         ("platform/com/bstr.cpp:1: includes util/tokenizer.h", "cycle platform/com → util → platform/win → platform/com"),
         ("util/tokenizer.h:1: includes platform/win/window.h", "cycle platform/com → util → platform/win → platform/com"),
         ("platform/win/window.cpp:1: includes platform/com/types.h", "cycle platform/com → util → platform/win → platform/com"),
         ("platform/win/clip.cpp:1: includes util/tokenizer.h", "cycle platform/win → util → platform/win")]),
    "a relative include is read from the including file's folder": (
        {"host/excel/host.h": "", "reader/cell.cpp": '#include "../host/excel/host.h"\n'}, {},
        [("reader/cell.cpp:1: includes ../host/excel/host.h (reader → host/excel)", "only through addin/excel")]),
    "host folders include each other": (
        {"host/model/shape.h": '#include "host/excel/host.h"\n'}, {},
        [("host/excel/host.cpp:1: includes host/model/workbook.h", "cycle host/excel → host/model → host/excel"),
         ("host/model/shape.h:1: includes host/excel/host.h", "cycle host/excel → host/model → host/excel")]),
    "a reader reaches back up into import": (
        {"reader/progress.cpp": '#include "addin/excel/excel.h"\n#include "import/progress_dialog.h"\n'}, {},
        [("reader/progress.cpp:2: includes import/progress_dialog.h (reader → import)", "direction"),
         ("import/run_import.cpp:1: includes reader/read_table.h", "cycle import → reader → import"),
         ("reader/progress.cpp:2: includes import/progress_dialog.h", "cycle import → reader → import")]),
    "known exceptions are let through": (
        {"util/cores.h": "#include <sched.h>\n", "reader/cell.cpp": '#include "import/run_import.h"\n'},
        {("util/cores.h", "<sched.h>"): "why", ("reader/cell.cpp", "import/run_import.h"): "why"}, []),
    "every layer reads base/, which includes nothing of ours": (
        {"base/utf.h": "#include <string>\n", "base/excel_constants.h": "#include <cstdint>\n",
         "base/dates.cpp": '#include "platform/com/types.h"\n',
         "companion/decode.cpp": '#include "base/excel_constants.h"\n#include "base/utf.h"\n',
         "reader/text.cpp": '#include "base/utf.h"\n', "host/xlsx/text.cpp": '#include "base/utf.h"\n',
         "platform/com/bstr.cpp": '#include "base/utf.h"\n'}, {},
        [("base/dates.cpp:1: includes platform/com/types.h (base → platform/com)", "direction"),
         ("base/dates.cpp:1: includes platform/com/types.h", "cycle base → platform/com → base"),
         ("platform/com/bstr.cpp:1: includes base/utf.h", "cycle base → platform/com → base")]),
    "the companion sees no Excel interface": (
        {"companion/decode.cpp": '#include "addin/excel/excel.h"\n'}, {},
        [("companion/decode.cpp:1: includes addin/excel/excel.h (companion → addin/excel)", "direction")]),
    "a library folder without a row": (
        {"CMakeLists.txt": FOLDERS.replace("app)", "app preview)")}, {},
        [("CMakeLists.txt:1: QG_FOLDERS names preview", "no row")]),
}


def make_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayeringTest(unittest.TestCase):
    def test_verdicts(self):
        for name, (extra, allow, expected) in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**CLEAN, **extra})
                out, summary, unused = layering.check(root, allow)
                self.assertEqual(len(out), len(expected), "\n".join(out))
                for start, words in expected:
                    self.assertTrue(any(line.startswith(start) and words in line for line in out),
                                    f"no line '{start}...{words}' in:\n" + "\n".join(out))
                self.assertEqual(unused, set())

    def test_an_exception_no_longer_needed_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, CLEAN)
            _, _, unused = layering.check(root, {("util/cores.h", "<sched.h>"): "why"})
            self.assertEqual(unused, {("util/cores.h", "<sched.h>")})

    def test_exit_status_and_output(self):
        for extra, status in (({}, 0), ({"import/x.cpp": "#include <pthread.h>\n"}, 1)):
            with self.subTest(status=status), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**CLEAN, **extra})
                run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
                self.assertEqual(run.returncode, status, run.stdout)
                lines = run.stdout.splitlines()
                self.assertEqual(len(lines), 1, run.stdout)
                self.assertTrue(lines[0].startswith("layering: 12 files, 21 includes") if status == 0 else
                                lines[0].startswith("import/x.cpp:1: includes <pthread.h> (import → system)"),
                                run.stdout)


if __name__ == "__main__":
    unittest.main()
