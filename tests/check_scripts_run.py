"""scripts/run builds only the program it starts (and what that links), with the build's
progress on the terminal; scripts/setup alone still builds everything. A run on a built tree
asks dpkg once for all packages and does not configure again; the first run installs what is
missing and configures.

The scripts are copied into a scratch tree whose `cmake`, `dpkg-query` and `apt-get` are
stand-ins that record how they were called (`cmake` "builds" the program as a small script),
so the check needs no compiler and installs nothing."""
import os
import shlex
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
    (root / "scripts" / "packages.txt").write_text("# three packages\nalpha\nbeta\n\ngamma\n")
    tools = Path(scratch) / "bin"
    tools.mkdir()
    log = Path(scratch) / "cmake.log"
    # The stand-ins name the scratch tree's paths quoted for the shell: the scratch folder lies
    # under the checkout, whose path may hold blanks and quotes.
    q = shlex.quote
    executable(tools / "cmake", f"""#!/usr/bin/env bash
echo "$*" >> {q(str(log))}
if [[ "$1" == "--preset" ]]; then
  mkdir -p {q(str(root))}/build/"$2" && touch {q(str(root))}/build/"$2"/build.ninja
fi
if [[ "$1" == "--build" ]]; then
  target=""
  while (($#)); do [[ "$1" == "--target" ]] && target=$2; shift; done
  echo "[1/1] Linking CXX executable $target"
  mkdir -p {q(str(root))}/build/dev/prog
  for t in ${{target:-demo filmdeck}}; do
    printf '#!/bin/sh\\necho "ran %s $*"\\n' "$t" > {q(str(root))}/build/dev/prog/"$t"
    chmod +x {q(str(root))}/build/dev/prog/"$t"
  done
fi
""")
    # alpha is installed, beta was removed (its settings stay), gamma is unknown.
    queries = Path(scratch) / "dpkg.log"
    executable(tools / "dpkg-query", f"""#!/usr/bin/env bash
echo "$*" >> {q(str(queries))}
for p in "$@"; do
  case "$p" in
    alpha) echo "alpha install ok installed" ;;
    beta) echo "beta deinstall ok config-files" ;;
    gamma) echo "dpkg-query: no packages found matching gamma" >&2 ;;
  esac
done
[[ " $* " != *" gamma "* ]]
""")
    installs = Path(scratch) / "apt.log"
    executable(tools / "apt-get", f"""#!/usr/bin/env bash
echo "$*" >> {q(str(installs))}
""")
    executable(tools / "sudo", '#!/usr/bin/env bash\nexec "$@"\n')
    env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", SUITE_JOBS="3")

    done = subprocess.run([str(root / "scripts" / "run"), "demo", "a b.png"], env=env,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "ran demo a b.png", done.stdout
    calls = log.read_text().splitlines()
    builds = [c for c in calls if c.startswith("--build")]
    assert builds == ["--build --preset dev -j 3 --target demo"], calls
    assert "[1/1]" in done.stderr, "the build's progress reaches the terminal"
    assert "--preset dev" in calls, "a fresh tree is configured"
    assert queries.read_text().splitlines() == ["-W -f=${Package} ${Status}\\n alpha beta gamma"], \
        "one query for every package"
    assert installs.read_text().splitlines()[-1].endswith("install -y -qq --no-install-recommends beta gamma"), \
        installs.read_text()

    # A second run on the built tree: no configure, one query, the program starts.
    log.unlink()
    queries.unlink()
    again = subprocess.run([str(root / "scripts" / "run"), "demo"], env=env, capture_output=True,
                           text=True)
    assert again.returncode == 0 and again.stdout.strip() == "ran demo", again
    calls = log.read_text().splitlines()
    assert calls == ["--build --preset dev -j 3 --target demo"], calls
    assert len(queries.read_text().splitlines()) == 1
    # A change of the presets configures again.
    log.unlink()
    os.utime(root / "build" / "dev" / "build.ninja", (1, 1))
    (root / "CMakePresets.json").write_text("{}")
    subprocess.run([str(root / "scripts" / "run"), "demo"], env=env, capture_output=True,
                   check=True)
    assert "--preset dev" in log.read_text().splitlines(), "changed presets are configured"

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
