#!/usr/bin/python3
"""Times `quillgrid convert` beside what a user might run instead, at the same moments.

    scripts/bench/compare.py [--cpus LIST] [--runs N] [--sizes 10000,100000,1000000] [OUTDIR]

For each size a styled workbook is made with make_workbook.py (ROWS x 10 cells) and converted
by: `quillgrid convert` (N runs, half before and half after the others), the obvious openpyxl +
ezdxf script (yardstick.py, one run; N at 10,000 cells) and LibreOffice's PDF export
(`soffice --headless --convert-to pdf`, one run; N at 10,000 cells). Prints a Markdown table of
median wall time and peak memory of each. Run after scripts/build.sh (or name another build's binary with --quillgrid); needs python3-openpyxl,
python3-ezdxf and libreoffice-calc. A tool that is missing or fails shows as "—".
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]


def run(cmd, env, cpus, timeout):
    """Wall seconds and peak memory (MB, the largest process of the run), or None on failure."""
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = start + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > deadline:
            proc.kill()
            proc.wait()
            return None
        time.sleep(0.005)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        return None
    return elapsed, usage.ru_maxrss / 1024.0


def summary(results):
    ok = [r for r in results if r]
    if not ok:
        return "—", "—"
    t = statistics.median(r[0] for r in ok)
    m = max(r[1] for r in ok)
    return (f"{t:.2f} s" if t >= 0.995 else f"{t * 1000:.0f} ms"), f"{m:.0f} MB"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--cpus", default="")
    p.add_argument("--runs", type=int, default=6)
    p.add_argument("--sizes", default="10000,100000,1000000")
    p.add_argument("--timeout", type=float, default=3600)
    p.add_argument("--quillgrid", default=str(ROOT / "build" / "app" / "quillgrid"))
    p.add_argument("outdir", nargs="?", default=str(ROOT / "out" / "compare"))
    a = p.parse_args()
    out = pathlib.Path(a.outdir).resolve()
    (out / "home" / "Documents").mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, HOME=str(out / "home"), QUILLGRID_REGISTRY=str(out / "registry.sqlite3"))
    quillgrid = a.quillgrid
    soffice = shutil.which("soffice")
    profile = "file://" + str(out / "lo-profile")
    if soffice and not (out / "lo-profile").exists():
        # The first start of LibreOffice makes its profile: not part of any conversion.
        subprocess.run([soffice, f"-env:UserInstallation={profile}", "--headless", "--terminate_after_init"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    rows = ["| Styled cells | `convert` | peak | openpyxl + ezdxf script | peak | LibreOffice PDF export | peak |",
            "|---|---|---|---|---|---|---|"]
    for cells in (int(s) for s in a.sizes.split(",")):
        book = out / f"styled-{cells}.xlsx"
        if not book.exists():
            subprocess.run(["/usr/bin/python3", str(ROOT / "scripts/bench/make_workbook.py"), str(book),
                            str(cells // 10), "10"], check=True, stdout=subprocess.DEVNULL)
        others = a.runs if cells <= 10000 else 1
        conv = [run([quillgrid, "convert", str(book), "-o", str(out / "c.dxf")], env, a.cpus, a.timeout)
                for _ in range(a.runs // 2)]
        script = [run(["/usr/bin/python3", str(ROOT / "scripts/bench/yardstick.py"), str(book), str(out / "y.dxf")],
                      env, a.cpus, a.timeout) for _ in range(others)]
        office = [run([soffice, f"-env:UserInstallation={profile}", "--headless", "--convert-to", "pdf",
                       "--outdir", str(out), str(book)], env, a.cpus, a.timeout)
                  for _ in range(others)] if soffice else []
        conv += [run([quillgrid, "convert", str(book), "-o", str(out / "c.dxf")], env, a.cpus, a.timeout)
                 for _ in range(a.runs - a.runs // 2)]
        cells_text = f"{cells:,}"
        rows.append(f"| {cells_text} | " + " | ".join(x for pair in (summary(conv), summary(script), summary(office))
                                                    for x in pair) + " |")
        print(rows[-1], file=sys.stderr)
    print("\n".join(rows))


if __name__ == "__main__":
    main()
