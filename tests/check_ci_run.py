""".ci/run runs scripts/test from a clone of the checkout's HEAD at a long path that holds
spaces, an apostrophe and non-ASCII letters, passes on its exit status, and leaves nothing
behind.

.ci/run is copied into a scratch git repository whose scripts/test is a stand-in that notes
where it ran and which commit it found there, then exits with a status of its own."""
import os
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

source = Path(sys.argv[1])


def git(*args: str, cwd: Path) -> str:
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True,
                          text=True).stdout.strip()


with tempfile.TemporaryDirectory() as scratch:
    repo = Path(scratch) / "repo"
    (repo / ".ci").mkdir(parents=True)
    (repo / "scripts").mkdir()
    (repo / ".ci" / "run").write_text((source / ".ci" / "run").read_text())
    (repo / "scripts" / "test").write_text(
        '#!/usr/bin/env bash\n'
        'pwd > "$NOTES/where"\n'
        'git rev-parse HEAD > "$NOTES/commit"\n'
        'git status --porcelain > "$NOTES/changes"\n'
        'exit "$STATUS"\n')
    for script in (repo / ".ci" / "run", repo / "scripts" / "test"):
        script.chmod(script.stat().st_mode | stat.S_IXUSR)
    identity = ["-c", "user.name=check", "-c", "user.email=check@localhost"]
    git("init", "--quiet", cwd=repo)
    git("add", ".", cwd=repo)
    git(*identity, "commit", "--quiet", "-m", "first", cwd=repo)
    head = git("rev-parse", "HEAD", cwd=repo)
    # A change left uncommitted is not what CI tests.
    (repo / "scripts" / "untracked").write_text("not committed\n")

    notes = Path(scratch) / "notes"
    temporary = Path(scratch) / "tmp"
    notes.mkdir()
    temporary.mkdir()
    for status in (0, 3):
        env = dict(os.environ, NOTES=str(notes), STATUS=str(status), TMPDIR=str(temporary))
        env.pop("CI_KEEP_CLONE", None)
        done = subprocess.run([str(repo / ".ci" / "run")], cwd=repo, env=env,
                              capture_output=True, text=True)
        assert done.returncode == status, (status, done.returncode, done.stdout, done.stderr)
        where = (notes / "where").read_text().rstrip("\n")
        assert len(where.encode()) >= 150, where
        assert " " in where and "'" in where, where
        assert any(ord(c) > 127 for c in where), where
        assert not where.startswith(str(repo)), "scripts/test ran in the checkout itself"
        assert (notes / "commit").read_text().strip() == head
        assert (notes / "changes").read_text() == "", "the clone holds only what was committed"
        assert list(temporary.iterdir()) == [], "the clone is removed at the end"
print("ok")
