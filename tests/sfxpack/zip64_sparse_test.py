"""A payload of more than 4 GiB packs with Zip64 in bounded memory: a sparse file of 4.5 GiB of
zeros (no disk space, and deflate makes little of it) between two small files. Info-ZIP's unzip
tests every entry's data and CRC; sfxpack lists the true sizes; the peak resident size of the
pack is printed and must stay far below what reading the file whole would take.

Environment: SFXPACK (the program), MAKE_TEST_STUB (writes a stub-shaped image)."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

SFXPACK = os.environ["SFXPACK"]
MAKE_TEST_STUB = os.environ["MAKE_TEST_STUB"]
BIG = 4608 << 20  # 4.5 GiB
# The sanitizers of the test build hold freed memory back for a while (ASan's quarantine keeps
# up to 256 MiB); a pack that held the file would need more than 4.5 GiB.
PEAK_LIMIT_KIB = 1 << 20


class Zip64SparseTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sfxpack-zip64-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_payload_beyond_4_gib_packs_in_bounded_memory(self):
        stub = os.path.join(self.dir, "stub.exe")
        subprocess.run([MAKE_TEST_STUB, stub], check=True)
        payload = os.path.join(self.dir, "payload")
        os.makedirs(payload)
        with open(os.path.join(payload, "SetupInfo.ini"), "wb") as f:
            f.write(b"[main]\r\n")
        with open(os.path.join(payload, "disk.img"), "wb") as f:
            f.truncate(BIG)
        with open(os.path.join(payload, "zz-after.txt"), "wb") as f:
            f.write(b"the entry after the large one\n")

        out = os.path.join(self.dir, "setup.exe")
        pack = subprocess.Popen([SFXPACK, "pack", "--quiet", "--stub", stub, "--payload",
                                 payload, "-o", out], stderr=subprocess.PIPE)
        err = pack.stderr.read()
        _, status, usage = os.wait4(pack.pid, 0)
        pack.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(pack.returncode, 0, err)
        print(f"peak resident size of the pack: {usage.ru_maxrss / 1024:.1f} MiB "
              f"for a payload of {BIG / (1 << 30):.1f} GiB", flush=True)
        self.assertLess(usage.ru_maxrss, PEAK_LIMIT_KIB)

        entries = json.loads(subprocess.run([SFXPACK, "list", "--json", out], check=True,
                                             capture_output=True, text=True).stdout)["entries"]
        sizes = {e["name"]: (e["size"], e["method"]) for e in entries}
        self.assertEqual(sizes["disk.img"], (BIG, "deflated"))
        self.assertEqual(sizes["zz-after.txt"][0], 30)
        self.assertEqual(subprocess.run([SFXPACK, "verify", out], capture_output=True).returncode, 0)
        tested = subprocess.run(["unzip", "-tq", out], capture_output=True, text=True)
        self.assertEqual(tested.returncode, 0, tested.stdout + tested.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
