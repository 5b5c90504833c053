"""scripts/run builds only the program it starts (and what that links), with the build's
progress on the terminal; scripts/setup alone still builds everything.

The scripts are copied into a scratch tree whose `cmake` is a stand-in that records how it
was called and "builds" the program as a small script, so the check needs no compiler."""
import os
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

source = Path(sys.argv[1])


def executable(path: Path, text: str) -> None:
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


with tempfile.TemporaryDirectory() as scratch:
    root = Path(scratch) / "suite"
    (root / "scripts").mkdir(parents=True)
    for name in ("run", "setup"):
        executable(root / "scripts" / name, (source / "scripts" / name).read_text())
    (root / "scripts" / "packages.txt").write_text("# nothing to install\n")
    tools = Path(scratch) / "bin"
    tools.mkdir()
    log = Path(scratch) / "cmake.log"
    executable(tools / "cmake", f"""#!/usr/bin/env bash
echo "$*" >> {log}
if [[ "$1" == "--build" ]]; then
  target=""
  while (($#)); do [[ "$1" == "--target" ]] && target=$2; shift; done
  echo "[1/1] Linking CXX executable $target"
  mkdir -p {root}/build/dev/prog
  for t in ${{target:-demo filmdeck}}; do
    printf '#!/bin/sh\\necho "ran %s $*"\\n' "$t" > {root}/build/dev/prog/$t
    chmod +x {root}/build/dev/prog/$t
  done
fi
""")
    env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", SUITE_JOBS="3")

    done = subprocess.run([str(root / "scripts" / "run"), "demo", "a b.png"], env=env,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "ran demo a b.png", done.stdout
    calls = log.read_text().splitlines()
    builds = [c for c in calls if c.startswith("--build")]
    assert builds == ["--build --preset dev -j 3 --target demo"], calls
    assert "[1/1]" in done.stderr, "the build's progress reaches the terminal"

    log.unlink()
    refused = subprocess.run([str(root / "scripts" / "run"), "all"], env=env,
                             capture_output=True, text=True)
    assert refused.returncode == 2 and "usage" in refused.stderr, refused
    assert not log.exists(), "nothing is built for an unknown program"

    whole = subprocess.run([str(root / "scripts" / "setup")], env=env, capture_output=True,
                           text=True)
    assert whole.returncode == 0, whole.stderr
    builds = [c for c in log.read_text().splitlines() if c.startswith("--build")]
    assert builds == ["--build --preset dev -j 3"], builds
print("ok")
