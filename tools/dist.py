#!/usr/bin/env python3
"""Builds the release zip, dist/pixtrel-<version>-win32.zip, from a commit.

The commit (HEAD unless --rev) is exported with `git archive` into a fresh
directory (build/dist unless --work) and cross-built there with the win32
preset, tests off, so that nothing of the working tree's uncommitted changes
or earlier builds reaches the zip.  The zip holds the release's binaries (the
plug-ins and their debug builds, the demo and the replay tool: the list
CMakeLists.txt writes into the build, release-binaries.txt), README.txt and
CHANGES.txt for players (CRLF line ends) and SHA256SUMS of all of them.

Two runs on one commit give the same bytes, wherever they run: the binaries
hold no build paths and no time stamps (CMakeLists.txt), and the zip's
entries are sorted, carry the commit's time (SOURCE_DATE_EPOCH) and fixed
attributes.  tools/check-dist.py proves it.
"""
import argparse
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Written by CMake into the build directory when it is configured: the
# release's binaries, a line each, "target file-name".
BINARY_LIST = "release-binaries.txt"
TEXTS = ("README.txt", "CHANGES.txt")
SUMS = "SHA256SUMS"


def fail(message):
    print(f"dist: {message}", file=sys.stderr)
    sys.exit(1)


def git(*args):
    try:
        return subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True).stdout
    except FileNotFoundError:
        fail("git is not installed")
    except subprocess.CalledProcessError as e:
        fail(f"git {' '.join(args)} failed: {e.stderr.decode(errors='replace').strip()}")


def project_version(cmakelists):
    with open(cmakelists, encoding="utf-8") as f:
        match = re.search(r"^project\(pixtrel\s+VERSION\s+(\d+\.\d+\.\d+)\b", f.read(), re.M)
    if not match:
        fail(f"no 'project(pixtrel VERSION x.y.z ...)' in {cmakelists}")
    return match.group(1)


def release_binaries(build):
    """The release's binaries as the build in `build` lists them: a list of
    (CMake target, file name)."""
    path = os.path.join(build, BINARY_LIST)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail(f"no list of the release's binaries: {e}")
    binaries = []
    for line in lines:
        target, _, name = line.partition(" ")
        if not target or not name.endswith((".dll", ".exe")):
            fail(f"{path}: not a target and a file name: {line!r}")
        binaries.append((target, name))
    if not binaries:
        fail(f"{path} lists no binary")
    return binaries


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def zip_time(epoch):
    # The zip format counts from 1980, in local time without a zone, to two
    # seconds; UTC it is, whatever the machine's zone.
    t = time.gmtime(epoch)
    return max((t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2), (1980, 1, 1, 0, 0, 0))


def write_zip(path, files, epoch):
    """A zip of `files` (name -> bytes) that depends on nothing else."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=zip_time(epoch))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the attributes below are read
            info.external_attr = 0o100644 << 16
            z.writestr(info, files[name], compresslevel=9)
    temporary = path + ".part"
    with open(temporary, "wb") as f:
        f.write(buffer.getvalue())
    os.replace(temporary, path)


def export(commit, source):
    archive = git("archive", "--format=tar", commit)
    with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
        if hasattr(tarfile, "data_filter"):
            tar.extractall(source, filter="data")
        else:
            tar.extractall(source)


def run(command, cwd, env):
    print("dist: $ " + " ".join(command), flush=True)
    result = subprocess.run(command, cwd=cwd, env=env)
    if result.returncode != 0:
        fail(f"'{' '.join(command)}' failed (exit {result.returncode})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rev", default="HEAD", help="the commit to build (default HEAD)")
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "dist"),
                        help="scratch directory, emptied first (default build/dist)")
    parser.add_argument("--out", default=os.path.join(ROOT, "dist"), help="where the zip goes (default dist)")
    args = parser.parse_args()

    commit = git("rev-parse", "--verify", args.rev + "^{commit}").decode().strip()
    epoch = int(git("log", "-1", "--format=%ct", commit).decode().strip())
    if args.rev == "HEAD" and git("status", "--porcelain", "--untracked-files=no").strip():
        print("dist: note: the working tree has uncommitted changes; the zip holds the commit "
              f"{commit[:12]} without them", file=sys.stderr)

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    source = os.path.join(work, "source")
    os.makedirs(source)
    export(commit, source)
    version = project_version(os.path.join(source, "CMakeLists.txt"))

    env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
    build = os.path.join(source, "build", "win32")
    sys.stdout.flush()
    run(["cmake", "--preset", "win32", "-DPIXTREL_TESTS=OFF"], source, env)
    binaries = release_binaries(build)
    run(["cmake", "--build", "--preset", "win32", "--target", *(target for target, _ in binaries)], source, env)

    # Every binary has its file properties, generated with the zip's version.
    for _, name in binaries:
        rc = os.path.join(build, "generated", os.path.splitext(name)[0] + "_version.rc")
        try:
            with open(rc, encoding="utf-8") as f:
                carries = f'VALUE "FileVersion", "{version}"' in f.read()
        except OSError:
            fail(f"{name} has no version resource ({rc}: pixtrel_version_resource in CMake)")
        if not carries:
            fail(f"{name}'s version resource does not carry {version}")

    files = {}
    for _, name in binaries:
        with open(os.path.join(build, name), "rb") as f:
            files[name] = f.read()
    for name in TEXTS:
        with open(os.path.join(source, "release", name), encoding="utf-8") as f:
            files[name] = crlf(f.read().replace("@VERSION@", version))
    files[SUMS] = "".join(f"{sha256(files[n])}  {n}\n" for n in sorted(files)).encode()

    os.makedirs(args.out, exist_ok=True)
    zip_path = os.path.join(os.path.abspath(args.out), f"pixtrel-{version}-win32.zip")
    write_zip(zip_path, files, epoch)
    with open(zip_path, "rb") as f:
        digest = sha256(f.read())
    print(f"dist: {zip_path}: {', '.join(sorted(files))}")
    print(f"dist: version {version}, commit {commit[:12]}, SOURCE_DATE_EPOCH {epoch}, sha256 {digest}")


if __name__ == "__main__":
    main()
