#!/usr/bin/python3
"""Runs one GoogleTest program under Wine, its whole suite in one process, and lists each
case: PASS, FAIL, SKIP, or EXCLUDED (with the reason) for what not_under_wine.txt leaves out.

usage: gtest_under_wine.py <program.exe> <folder for the case lists> [seconds]

A Wine process start costs seconds, so one start per program instead of one per case.
The list is read from GoogleTest's XML report; when the program crashes or hangs (no
report), from its output, naming the case that was running. The list is also written to
<folder>/<program>.txt for the stage's summary. Exits 0 only when every case that ran
passed and the program itself ended with 0.
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))


def exclusions(program):
    """(pattern, reason) for this program from not_under_wine.txt: the comment lines above an
    entry are its reason."""
    found, reason = [], []
    with open(os.path.join(HERE, "not_under_wine.txt"), encoding="utf-8") as listing:
        for line in listing:
            line = line.strip()
            if not line:
                reason = []
            elif line.startswith("#"):
                reason.append(line.lstrip("# "))
            else:
                name, pattern = line.split(None, 1)
                if name == program:
                    found.append((pattern, " ".join(reason)))
    return found


def cases_from_report(path):
    """[(verdict, case, message)] from GoogleTest's XML report."""
    cases = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        failures = case.findall("failure") + case.findall("error")
        if failures:
            cases.append(("FAIL", name, failures[0].get("message", "").splitlines()[0:1]))
        elif case.get("result") in ("skipped", "suppressed") or case.get("status") == "notrun":
            cases.append(("SKIP", name, []))
        else:
            cases.append(("PASS", name, []))
    return cases


RUN = re.compile(r"^\[ RUN      \] (\S+)")
END = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+) \(")


def cases_from_output(output, why):
    """The same from the program's output, when it left no report (it crashed or hung)."""
    cases, running = [], None
    for line in output.splitlines():
        if started := RUN.match(line):
            running = started.group(1)
        elif (ended := END.match(line)) and ended.group(2) == running:
            verdict = {"OK": "PASS", "FAILED": "FAIL", "SKIPPED": "SKIP"}[ended.group(1)]
            cases.append((verdict, running, []))
            running = None
    if running:
        cases.append(("FAIL", running, [why + " during this case"]))
    else:
        cases.append(("FAIL", "(the program)", [why + " outside any case"]))
    return cases


def main():
    program_path, lists_folder = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 840
    program = os.path.splitext(os.path.basename(program_path))[0]
    left_out = exclusions(program)
    if any(pattern == "*" for pattern, _ in left_out):
        cases = []  # the whole program is left out: no Wine start for nothing
    else:
        cases = run(program_path, left_out, seconds)
    lines = [f"{verdict} {name}" + "".join(f"  -- {message}" for message in messages)
             for verdict, name, messages in cases]
    lines += [f"EXCLUDED {pattern}  -- {reason}" for pattern, reason in left_out]
    print(f"\n== {program} under Wine, case by case")
    print("\n".join(lines))
    os.makedirs(lists_folder, exist_ok=True)
    with open(os.path.join(lists_folder, program + ".txt"), "w", encoding="utf-8") as listing:
        listing.write("\n".join(lines) + "\n")
    return 1 if any(verdict == "FAIL" for verdict, _, _ in cases) else 0


def run(program_path, left_out, seconds):
    """The program's cases, run in one Wine process."""
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.xml")
        command = ["wine", program_path, f"--gtest_output=xml:Z:{report}"]
        if left_out:
            command.append("--gtest_filter=-" + ":".join(pattern for pattern, _ in left_out))
        # The output goes to a file, not a pipe: Wine's own processes started on the way
        # (explorer.exe for the desktop) inherit it and would keep a pipe open after the end.
        with open(os.path.join(folder, "output"), "w+", errors="replace") as log:
            process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
            try:
                process.wait(timeout=seconds)
                why = f"the program ended with {process.returncode}"
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                why = f"the program did not end within {seconds:.0f} s"
            log.seek(0)
            output = log.read()
        sys.stdout.write(output)
        try:
            cases = cases_from_report(report) if os.path.exists(report) else None
        except ElementTree.ParseError:
            cases = None
        if cases is None:
            cases = cases_from_output(output, why)
        elif process.returncode != 0 and not any(verdict == "FAIL" for verdict, _, _ in cases):
            cases.append(("FAIL", "(the program)", [why]))
    return cases


if __name__ == "__main__":
    sys.exit(main())
