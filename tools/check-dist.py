#!/usr/bin/env python3
"""Proves that the release zip is reproducible and holds what it should.

Runs tools/dist.py twice on HEAD, in two temporary directories of different
names and lengths (each a fresh `git archive` export and a fresh build), at
the same time, and then checks:

- both builds list the same release binaries (release-binaries.txt, which
  CMake writes), and gave each of them and the zip byte for byte the same;
- the PE headers of every binary carry no time stamp (file header, export
  and resource directories, debug directory) and the binaries hold none of
  the build's directory names;
- the zip holds exactly the binaries, the two texts and SHA256SUMS, sorted,
  each with the commit's time, the binaries that were built, the version in
  its name and in every binary's resource, CRLF line ends in the texts, a
  README.txt that names every binary, and a SHA256SUMS that matches;
  README.md names the zip of this version;
- on a clean working tree, build/win32's binaries (brought up to date), which
  the Win32 tests run, are byte for byte the released ones.
"""
import hashlib
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import dist  # noqa: E402

problems = []


def check(condition, message):
    if not condition:
        problems.append(message)
    return condition


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pe_time_stamps(image):
    """The time stamps of a PE image: its file header and the export,
    resource and debug directories that it has."""
    stamps = {}
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        return {"not a PE image": -1}
    sections, stamps["file header"] = struct.unpack_from("<xxHI", image, pe + 4)[0:2]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    section_table = optional + optional_size

    def file_offset(rva):
        for i in range(sections):
            s = section_table + 40 * i
            size, address, raw_size, raw = struct.unpack_from("<IIII", image, s + 8)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        return None

    for index, name in ((0, "export directory"), (2, "resource directory"), (6, "debug directory")):
        rva, size = struct.unpack_from("<II", image, directories + 8 * index)
        if rva == 0 or size == 0:
            continue
        at = file_offset(rva)
        if at is None:
            stamps[name] = -1
            continue
        if index == 6:
            # An array of 28-byte entries, each with its own time stamp.
            for k in range(size // 28):
                stamps[f"{name} entry {k}"] = struct.unpack_from("<I", image, at + 28 * k + 4)[0]
        else:
            stamps[name] = struct.unpack_from("<I", image, at + 4)[0]
    return stamps


def describe_difference(name, a, b):
    """What differs between two builds of one file, for the log."""
    differing = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]
    lines = [f"  {name}: {len(a)} and {len(b)} bytes, {len(differing)} bytes differ"
             + (f", first at offsets {', '.join(hex(i) for i in differing[:8])}" if differing else "")]
    objdump = shutil.which("i686-w64-mingw32-objdump")
    if objdump and name.endswith((".dll", ".exe")):
        with tempfile.TemporaryDirectory() as t:
            dumps = []
            for label, data in (("a", a), ("b", b)):
                path = os.path.join(t, label)
                with open(path, "wb") as f:
                    f.write(data)
                dumps.append(subprocess.run([objdump, "-p", path], capture_output=True, text=True).stdout
                             .replace(path, "FILE").splitlines())
            changed = [f"    {x}  |  {y}" for x, y in zip(*dumps) if x != y]
            lines += ["  objdump -p lines that differ:"] + changed[:20]
    return "\n".join(lines)


def check_binary(name, data, build_dirs):
    for where, stamp in pe_time_stamps(data).items():
        check(stamp == 0, f"{name}: the {where} carries the time stamp {stamp:#x}")
    for directory in build_dirs:
        for form in (directory, directory.replace("/", "\\")):
            check(form.encode() not in data, f"{name} holds the build path {form}")
            check(form.encode("utf-16-le") not in data, f"{name} holds the build path {form} (UTF-16)")


def check_zip(zip_path, build, binaries, epoch, version):
    check(os.path.basename(zip_path) == f"pixtrel-{version}-win32.zip", f"the zip is named {zip_path}")
    expected = sorted(binaries + list(dist.TEXTS) + [dist.SUMS])
    with zipfile.ZipFile(zip_path) as z:
        check(z.testzip() is None, "the zip has a damaged entry")
        infos = z.infolist()
        names = [i.filename for i in infos]
        check(names == expected, f"the zip holds {names}, not {expected}")
        want_time = dist.zip_time(epoch)
        for info in infos:
            check(info.date_time == want_time, f"{info.filename} is dated {info.date_time}, not {want_time}")
        files = {n: z.read(n) for n in names}
    for name in binaries:
        check(files.get(name) == read(os.path.join(build, name)), f"{name} in the zip is not the one built")
    for name in dist.TEXTS:
        text = files.get(name, b"")
        check(text.count(b"\n") > 0 and text.count(b"\n") == text.count(b"\r\n") == text.count(b"\r"),
              f"{name} has line ends other than CRLF")
        check(version.encode() in text, f"{name} does not name the version {version}")
        check(b"@VERSION@" not in text, f"{name} still holds the placeholder @VERSION@")
    sums = files.get(dist.SUMS, b"").decode()
    listed = {}
    for line in sums.splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    others = sorted(n for n in expected if n != dist.SUMS)
    check(sorted(listed) == others, f"{dist.SUMS} lists {sorted(listed)}, not {others}")
    for name in others:
        check(listed.get(name) == sha256(files.get(name, b"")), f"{dist.SUMS} has a wrong checksum for {name}")
    # The version resource names the version the zip is named by.
    resource_version = "FileVersion\0".encode("utf-16-le") + b"\0\0" + version.encode("utf-16-le")
    for name in binaries:
        check(resource_version in files.get(name, b""), f"{name}'s FileVersion is not {version}")
    # The player's guide to the zip says what each file is.
    readme = files.get("README.txt", b"").decode("utf-8", errors="replace")
    for name in binaries:
        check(name in readme, f"README.txt does not name {name}")


def check_tested_build(released, binaries):
    """build/win32, which the Win32 tests run, against the release, whose
    binaries are `binaries` ((target, file name))."""
    tested = os.path.join(ROOT, "build", "win32")
    if not os.path.exists(os.path.join(tested, "build.ninja")):
        print("check-dist: no build/win32 to compare with the release")
        return
    if dist.git("status", "--porcelain").strip():
        print("check-dist: the working tree differs from HEAD; build/win32 is not compared with the release")
        return
    built = subprocess.run(["cmake", "--build", tested, "--target", *(target for target, _ in binaries)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    if not check(built.returncode == 0, "building build/win32 failed"):
        return
    listed = dist.release_binaries(tested)
    check(listed == binaries, f"build/win32 lists the release binaries {listed}, the release {binaries}")
    names = [name for _, name in binaries]
    for name in names:
        check(read(os.path.join(tested, name)) == read(os.path.join(released, name)),
              f"build/win32/{name}, which the Win32 tests ran, is not the released one")
    print(f"check-dist: build/win32's {', '.join(names)} are the released ones")


def main():
    started = time.monotonic()
    base = tempfile.mkdtemp(prefix="pixtrel-check-dist-")
    # Two places whose paths differ in their names and their lengths.
    runs = [os.path.join(base, "one"), os.path.join(base, "second-checkout", "elsewhere")]
    processes = []
    for run in runs:
        os.makedirs(run)
        log = open(os.path.join(run, "dist.log"), "w")
        command = [sys.executable, os.path.join(ROOT, "tools", "dist.py"), "--work", os.path.join(run, "work"),
                   "--out", os.path.join(run, "dist")]
        processes.append((subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT), log))
    failed = False
    for run, (process, log) in zip(runs, processes):
        process.wait()
        log.close()
        if process.returncode != 0:
            failed = True
            print(f"check-dist: tools/dist.py in {run} failed:", file=sys.stderr)
            with open(os.path.join(run, "dist.log")) as f:
                sys.stderr.write(f.read())
    if failed:
        print(f"check-dist: FAILED (the builds are kept in {base})", file=sys.stderr)
        return 1

    commit = dist.git("rev-parse", "HEAD").decode().strip()
    epoch = int(dist.git("log", "-1", "--format=%ct", commit).decode().strip())
    version = dist.project_version(os.path.join(runs[0], "work", "source", "CMakeLists.txt"))
    zip_name = f"pixtrel-{version}-win32.zip"
    builds = [os.path.join(run, "work", "source", "build", "win32") for run in runs]
    listed = [dist.release_binaries(b) for b in builds]
    check(listed[0] == listed[1], f"the two builds list different release binaries: {listed[0]} and {listed[1]}")
    binaries = [name for _, name in listed[0]]
    products = [(name, [os.path.join(b, name) for b in builds]) for name in binaries]
    products.append((zip_name, [os.path.join(run, "dist", zip_name) for run in runs]))

    print(f"check-dist: commit {commit[:12]}, version {version}, built in {runs[0]} and {runs[1]}", flush=True)
    for name, paths in products:
        a, b = (read(p) if os.path.exists(p) else b"" for p in paths)
        same = check(a == b and a != b"", f"{name} differs between the two builds")
        print(f"  {name:<28} {sha256(a)}  {sha256(b)}  {'same' if same else 'DIFFERENT'}", flush=True)
        if not same:
            print(describe_difference(name, a, b))

    for name in binaries:
        check_binary(name, read(os.path.join(builds[0], name)), runs + [ROOT])
    check_zip(os.path.join(runs[0], "dist", zip_name), builds[0], binaries, epoch, version)
    with open(os.path.join(runs[0], "work", "source", "README.md"), encoding="utf-8") as f:
        check(zip_name in f.read(), f"README.md does not name {zip_name}")
    check_tested_build(builds[0], listed[0])

    seconds = time.monotonic() - started
    if problems:
        for p in problems:
            print(f"check-dist: {p}", file=sys.stderr)
        print(f"check-dist: FAILED after {seconds:.0f} s (the builds are kept in {base})", file=sys.stderr)
        return 1
    shutil.rmtree(base, ignore_errors=True)
    print(f"check-dist: the two builds are byte-identical and the zip is complete ({seconds:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
