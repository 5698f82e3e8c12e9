"""sfxpack as a build pipeline runs it: help and version, the JSON documents of pack, list and
verify, byte-identical output whatever the thread count, the listing order or the file times under
SOURCE_DATE_EPOCH, and the progress line that only a terminal gets.

Environment: SFXPACK (the program), MAKE_TEST_STUB (writes a stub-shaped image)."""

import hashlib
import json
import os
import pty
import random
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile
import zlib

SFXPACK = os.environ["SFXPACK"]
MAKE_TEST_STUB = os.environ["MAKE_TEST_STUB"]
MIB = 1 << 20


def run(*args, env=None, check=True):
    """Runs sfxpack; returns (exit code, stdout, stderr) as text."""
    full_env = dict(os.environ)
    full_env.pop("SOURCE_DATE_EPOCH", None)
    full_env.update(env or {})
    done = subprocess.run([SFXPACK, *args], capture_output=True, text=True, env=full_env)
    if check and done.returncode != 0:
        raise AssertionError(f"sfxpack {' '.join(args)}: {done.returncode}\n{done.stderr}")
    return done.returncode, done.stdout, done.stderr


def text_of(size, seed):
    rng = random.Random(seed)
    words = ["setup", "product", "folder", "release", "notes", "install", "file", "language"]
    out = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(words) for _ in range(8)) + f" {rng.randrange(1000)}\n"
        out.append(line)
        total += len(line)
    return "".join(out)[:size].encode()


def noise_of(size, seed):
    return random.Random(seed).randbytes(size)


# A payload with every kind of entry: small and multi-chunk files of text (deflated) and of random
# bytes (stored), an empty file, an empty folder, a name beyond ASCII.
PAYLOAD = {
    "SetupInfo.ini": b"[main]\r\nShowUnzipLanguageDlg=0\r\n",
    "docs/readme.txt": text_of(5000, 1),
    "docs/manual.txt": text_of(3 * MIB + 12345, 2),
    "bin/tool.dll": noise_of(70000, 3),
    "bin/media.pak": noise_of(2 * MIB + 777, 4),
    "empty.dat": b"",
    "empty folder/": None,
    "Gr\u00fc\u00dfe/na\u00efve.txt": "non-ASCII name".encode(),
}


def write_payload(root, files, order=None):
    """Writes `files` below `root`, in `order` of their names (which shapes the folder listing)."""
    for name in order or files:
        path = os.path.join(root, name)
        if files[name] is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(files[name])


def icon_file(sides):
    """An .ico of one opaque magenta 32-bit bitmap per side, the images after the directory."""
    images = []
    for side in sides:
        header = (40).to_bytes(4, "little") + side.to_bytes(4, "little") + \
            (2 * side).to_bytes(4, "little") + b"\x01\x00\x20\x00" + bytes(24)
        images.append(header + b"\xff\x00\xff\xff" * side * side + bytes((side + 31) // 32 * 4 * side))
    out = b"\0\0\1\0" + len(sides).to_bytes(2, "little")
    offset = 6 + 16 * len(sides)
    for side, image in zip(sides, images):
        out += bytes([side, side, 0, 0]) + b"\x01\x00\x20\x00" + len(image).to_bytes(4, "little") + \
            offset.to_bytes(4, "little")
        offset += len(image)
    return out + b"".join(images)


def set_times(root, seconds):
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            os.utime(os.path.join(folder, name), (seconds, seconds))


class PackTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sfxpack-cli-")
        self.stub = os.path.join(self.dir, "stub.exe")
        subprocess.run([MAKE_TEST_STUB, self.stub], check=True)
        self.payload = os.path.join(self.dir, "payload")
        write_payload(self.payload, PAYLOAD)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def pack(self, out, *options, payload=None, env=None):
        run("pack", "--stub", self.stub, "--payload", payload or self.payload, "-o", out,
            *options, env=env)
        with open(out, "rb") as f:
            return f.read()


class ScriptableTest(PackTest):
    def test_help_and_version_answer_with_exit_code_0(self):
        for args in (["--help"], ["-h"], ["--version"]):
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 0)
                self.assertEqual(err, "")
                self.assertRegex(out, r"^sfxpack \d+\.\d+" if args == ["--version"] else "usage:")

    def test_pack_json_tells_size_entries_and_digest_of_what_was_written(self):
        out = os.path.join(self.dir, "setup.exe")
        code, stdout, _ = run("pack", "--json", "--stub", self.stub, "--payload", self.payload,
                              "-o", out)
        doc = json.loads(stdout)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(doc["file"], out)
        self.assertEqual(doc["size"], len(data))
        self.assertEqual(doc["sha256"], hashlib.sha256(data).hexdigest())
        self.assertEqual(doc["entries"], len(zipfile.ZipFile(out).namelist()))

    def test_list_json_shows_each_entry_as_stored(self):
        out = os.path.join(self.dir, "setup.exe")
        self.pack(out)
        doc = json.loads(run("list", "--json", out)[1])
        self.assertEqual(doc["file"], out)
        entries = {e["name"]: e for e in doc["entries"]}
        self.assertEqual(doc["entries"][0]["name"], "SetupInfo.ini")
        self.assertEqual(set(entries), set(PAYLOAD) | {"docs/", "bin/", "Gr\u00fc\u00dfe/"})
        for name, content in PAYLOAD.items():
            with self.subTest(name=name):
                e = entries[name]
                content = content or b""
                self.assertEqual(e["size"], len(content))
                self.assertEqual(e["crc32"], f"{zlib.crc32(content):08x}")
                # Random bytes and a few words do not shrink.
                shrinks = name.startswith("docs/")
                self.assertEqual(e["method"], "deflated" if shrinks else "stored")
                if shrinks:
                    self.assertLess(e["packed_size"], len(content) // 2)
                else:
                    self.assertEqual(e["packed_size"], len(content))
        # "list FILE --json" is the same document.
        self.assertEqual(json.loads(run("list", out, "--json")[1]), doc)

    def test_verify_json_gives_the_verdict_with_both_sizes(self):
        out = os.path.join(self.dir, "setup.exe")
        data = self.pack(out)
        code, stdout, _ = run("verify", "--json", out)
        self.assertEqual(code, 0)
        self.assertEqual(json.loads(stdout), {"file": out, "ok": True, "message": "",
                                              "expected_size": len(data),
                                              "actual_size": len(data)})

        cut = os.path.join(self.dir, "cut.exe")
        with open(cut, "wb") as f:
            f.write(data[:-1])
        code, stdout, _ = run("verify", "--json", cut, check=False)
        doc = json.loads(stdout)
        self.assertEqual(code, 1)
        self.assertFalse(doc["ok"])
        self.assertEqual((doc["expected_size"], doc["actual_size"]), (len(data), len(data) - 1))
        self.assertIn("Expected file size: %d" % len(data), doc["message"])

        code, stdout, _ = run("verify", "--json", os.path.join(self.dir, "missing.exe"),
                              check=False)
        doc = json.loads(stdout)
        self.assertEqual(code, 1)
        self.assertEqual((doc["ok"], doc["expected_size"], doc["actual_size"]), (False, None, None))
        self.assertIn("could not be read", doc["message"])

    def test_pack_json_reports_the_icon_and_version_information_set(self):
        out = os.path.join(self.dir, "setup.exe")
        icon = os.path.join(self.dir, "product.ico")
        with open(icon, "wb") as f:
            f.write(icon_file([16, 32]))
        _, stdout, _ = run("pack", "--json", "--stub", self.stub, "--payload", self.payload,
                           "-o", out, "--icon", icon, "--version-info", "productname=Bildwerk",
                           "--version-info", "CompanyName=Firma M\u00fcller",
                           "--version-info", "CompanyName=Firma", "--file-version", "2.3.0.1",
                           "--product-version", "2.3.0.0", "--culture", "de-DE")
        doc = json.loads(stdout)
        self.assertEqual(doc["icon"], {"file": icon, "images": [
            {"width": 16, "height": 16, "bit_count": 32, "format": "bmp", "bytes": 1128},
            {"width": 32, "height": 32, "bit_count": 32, "format": "bmp", "bytes": 4264}]})
        # In the order of the names; the last one given wins; the numbers give their texts.
        self.assertEqual(list(doc["version_info"].items()), [
            ("CompanyName", "Firma"), ("ProductName", "Bildwerk"), ("ProductVersion", "2.3.0.0"),
            ("FileVersion", "2.3.0.1")])
        self.assertEqual((doc["file_version"], doc["product_version"], doc["culture"]),
                         ("2.3.0.1", "2.3.0.0", "de-DE"))
        _, stdout, _ = run("pack", "--json", "--stub", self.stub, "--payload", self.payload,
                           "-o", out)
        doc = json.loads(stdout)
        self.assertEqual((doc["icon"], doc["version_info"], doc["file_version"],
                          doc["product_version"], doc["culture"]), (None, {}, None, None, None))

    def test_a_damaged_icon_or_an_unknown_version_name_is_refused(self):
        out = os.path.join(self.dir, "setup.exe")
        damaged = os.path.join(self.dir, "damaged.ico")
        with open(damaged, "wb") as f:
            f.write(icon_file([16, 32])[:-100])
        for options, code, message in (
                (["--icon", damaged], 1, "damaged.ico: image 2 of 2 (4264 bytes at offset 1166) "
                                         "runs past the end of the file (5330 bytes)"),
                (["--version-info", "Comments=x"], 2, "NAME one of CompanyName, ProductName, "),
                (["--version-info", "CompanyName"], 2, "--version-info needs NAME=TEXT"),
                (["--file-version", "2.3"], 2, "four numbers from 0 to 65535 as A.B.C.D"),
                (["--product-version", "1.2.3.70000"], 2, "four numbers")):
            with self.subTest(options=options):
                got, _, err = run("pack", "--stub", self.stub, "--payload", self.payload, "-o",
                                  out, *options, check=False)
                self.assertEqual(got, code, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(out))

    def test_wrong_command_lines_exit_with_2(self):
        out = os.path.join(self.dir, "setup.exe")
        for options, env in ((["--threads", "0"], None), (["--level", "10"], None),
                             ([], {"SOURCE_DATE_EPOCH": "yesterday"})):
            with self.subTest(options=options, env=env):
                code, stdout, err = run("pack", "--stub", self.stub, "--payload", self.payload,
                                        "-o", out, *options, env=env, check=False)
                self.assertEqual(code, 2, err)
                self.assertFalse(os.path.exists(out))


class ReproducibleTest(PackTest):
    def test_thread_count_does_not_change_a_byte(self):
        one = self.pack(os.path.join(self.dir, "one.exe"), "--threads", "1")
        for threads in ("2", "7"):
            with self.subTest(threads=threads):
                self.assertEqual(self.pack(os.path.join(self.dir, f"{threads}.exe"), "--threads",
                                           threads), one)
        self.assertIsNone(zipfile.ZipFile(os.path.join(self.dir, "one.exe")).testzip())
        self.assertEqual(subprocess.run(["unzip", "-tqq", os.path.join(self.dir, "one.exe")],
                                        capture_output=True).returncode, 0)

    def test_same_payload_packed_twice_gives_the_same_bytes(self):
        self.assertEqual(self.pack(os.path.join(self.dir, "a.exe")),
                         self.pack(os.path.join(self.dir, "b.exe")))

    def test_copy_with_other_times_gives_the_same_bytes_under_source_date_epoch(self):
        epoch = 1_700_000_000  # 2023-11-14 22:13:20 UTC
        set_times(self.payload, epoch + 86400)
        copy = os.path.join(self.dir, "checkout2")
        write_payload(copy, PAYLOAD, order=sorted(PAYLOAD, reverse=True))
        set_times(copy, epoch + 5 * 86400)
        # Another time zone on the second machine.
        first = self.pack(os.path.join(self.dir, "a.exe"), env={"SOURCE_DATE_EPOCH": str(epoch)})
        second = self.pack(os.path.join(self.dir, "b.exe"), payload=copy,
                           env={"SOURCE_DATE_EPOCH": str(epoch), "TZ": "JST-9"})
        self.assertEqual(first, second)
        # Without the variable each keeps its own times.
        self.assertNotEqual(self.pack(os.path.join(self.dir, "c.exe")),
                            self.pack(os.path.join(self.dir, "d.exe"), payload=copy))

    def test_times_are_kept_or_clamped_to_source_date_epoch(self):
        epoch = 1_700_000_000
        early = 1_000_000_000  # 2001-09-09 01:46:40 UTC, before the epoch: kept
        set_times(self.payload, epoch + 3600)
        os.utime(os.path.join(self.payload, "docs/readme.txt"), (early, early))
        out = os.path.join(self.dir, "setup.exe")
        self.pack(out, env={"SOURCE_DATE_EPOCH": str(epoch), "TZ": "JST-9"})
        times = {i.filename: i.date_time for i in zipfile.ZipFile(out).infolist()}
        self.assertEqual(times["docs/readme.txt"], (2001, 9, 9, 1, 46, 40))
        self.assertEqual(times["bin/media.pak"], (2023, 11, 14, 22, 13, 20))
        self.assertEqual(times["empty folder/"], (2023, 11, 14, 22, 13, 20))
        # Without it a file's time is the packing machine's local time, as ZIP has it.
        self.pack(out, env={"TZ": "UTC0"})
        times = {i.filename: i.date_time for i in zipfile.ZipFile(out).infolist()}
        self.assertEqual(times["docs/readme.txt"], (2001, 9, 9, 1, 46, 40))
        self.assertEqual(times["bin/media.pak"], (2023, 11, 14, 23, 13, 20))


class ProgressTest(PackTest):
    def pack_on_terminal(self, *options):
        """Runs a pack with standard error on a pseudo-terminal; returns what the terminal got."""
        out = os.path.join(self.dir, "setup.exe")
        main, secondary = pty.openpty()
        env = dict(os.environ)
        env.pop("SOURCE_DATE_EPOCH", None)
        with subprocess.Popen([SFXPACK, "pack", "--stub", self.stub, "--payload", self.payload,
                               "-o", out, *options], stdout=subprocess.DEVNULL,
                              stderr=secondary, env=env) as child:
            os.close(secondary)
            seen = b""
            while True:
                try:
                    chunk = os.read(main, 4096)
                except OSError:  # the terminal's other end was closed
                    break
                if not chunk:
                    break
                seen += chunk
            code = child.wait()
        os.close(main)
        self.assertEqual(code, 0, seen)
        return seen.decode()

    def test_a_terminal_gets_a_progress_line_ended_with_a_newline(self):
        seen = self.pack_on_terminal()
        self.assertTrue(seen.startswith("\r"), repr(seen))
        # The terminal turns the final newline into CR LF.
        self.assertTrue(seen.endswith("\n"), repr(seen))
        last = seen.rstrip("\r\n").split("\r")[-1].strip()
        files = sum(1 for n, c in PAYLOAD.items() if c is not None)
        total = sum(len(c) for c in PAYLOAD.values() if c is not None)
        self.assertEqual(last, f"packing: {files}/{files} files, "
                               f"{total / MIB:.1f}/{total / MIB:.1f} MiB, 100%")

    def test_quiet_or_a_pipe_get_no_progress(self):
        self.assertEqual(self.pack_on_terminal("--quiet"), "")
        code, stdout, err = run("pack", "--stub", self.stub, "--payload", self.payload, "-o",
                                os.path.join(self.dir, "setup.exe"))
        self.assertEqual(err, "")
        self.assertTrue(stdout.endswith(" bytes\n"), stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
