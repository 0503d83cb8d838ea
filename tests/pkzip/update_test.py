"""What an update leaves for other tools: the replaced entry's dates as 7z and zipfile
read them, the rewritten file's mode, owner and its way to the disk, damaged archives
made here and those of libzip's own regression suite updated or refused
(LIBZIP_REGRESS: the folder of its .zip files). Needs the built pkzip.exe (PKZIP_BIN)
and unzip; 7z, zip and strace where present."""
import os
import random
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile
import zlib

from e2e_test import OLD, PKZIP, Drive

NTFS, PKWARE_UNIX, EXTENDED = 0x000A, 0x000D, 0x5455


def ntfs_field(t):
    filetime = int((t + 11644473600) * 10**7)
    return struct.pack("<HHIHH", NTFS, 32, 0, 1, 24) + struct.pack("<QQQ", filetime, filetime, filetime)


def pkware_unix_field(t):
    return struct.pack("<HHIIHH", PKWARE_UNIX, 12, int(t), int(t), 0, 0)


def extended_field(t):
    return struct.pack("<HHBI", EXTENDED, 5, 1, int(t))


def fields(extra):
    """The extra fields as {id: data}."""
    found, at = {}, 0
    while at + 4 <= len(extra):
        fid, size = struct.unpack_from("<HH", extra, at)
        found[fid] = extra[at + 4:at + 4 + size]
        at += 4 + size
    return found


def local_extra(path, info):
    with open(path, "rb") as f:
        f.seek(info.header_offset)
        head = f.read(30)
        name_len, extra_len = struct.unpack_from("<HH", head, 26)
        f.seek(name_len, 1)
        return f.read(extra_len)


def field_times(extra):
    """Every modification time the extra fields hold, as Unix seconds."""
    times = []
    for fid, data in fields(extra).items():
        if fid == EXTENDED and data and data[0] & 1:
            times.append(struct.unpack_from("<I", data, 1)[0])
        elif fid == PKWARE_UNIX and len(data) >= 8:
            times.append(struct.unpack_from("<I", data, 4)[0])
        elif fid == NTFS and len(data) >= 16:
            times.append(struct.unpack_from("<Q", data, 8)[0] // 10**7 - 11644473600)
    return times


class ReplacedEntry(Drive):
    def test_every_time_of_a_replaced_entry_is_the_new_files(self):
        # An entry another tool wrote, its old date in NTFS, PKWARE Unix and extended-time
        # fields, in the local header and the central directory alike.
        zpath = os.path.join(self.root, "B.ZIP")
        new = OLD + 86400 * 400
        for option in ("-u", "-f"):
            with self.subTest(option):
                with zipfile.ZipFile(zpath, "w") as z:
                    info = zipfile.ZipInfo("a.txt", time.gmtime(OLD)[:6])
                    info.extra = ntfs_field(OLD) + pkware_unix_field(OLD) + extended_field(OLD)
                    z.writestr(info, b"old")
                self.file("a.txt", b"new", new)
                r = self.pkzip(option, "B", "A.TXT")
                self.assertEqual(r.returncode, 0, r.stderr)
                info = self.check_archive(zpath).getinfo("a.txt")
                self.assertEqual(info.date_time, time.gmtime(new)[:5] + (time.gmtime(new)[5] // 2 * 2,))
                for where, extra in (("central", info.extra), ("local", local_extra(zpath, info))):
                    self.assertEqual(field_times(extra), [int(new)], where)
                if shutil.which("7z"):
                    listed = subprocess.run(["7z", "l", "-slt", zpath], capture_output=True, text=True,
                                            env=dict(self.env, TZ="UTC"))
                    self.assertIn("Modified = " + time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(new)),
                                  listed.stdout)
                os.remove(zpath)


class RewrittenArchive(Drive):
    def test_mode_and_owner_stay(self):
        self.file("a.txt", b"a")
        zpath = os.path.join(self.root, "B.ZIP")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        if os.geteuid() == 0:
            owner = (65534, 65534)
        else:
            others = [g for g in os.getgroups() if g != os.getegid()]
            owner = (os.geteuid(), others[0]) if others else None
        # (mode, then what each run changes)
        for mode in (0o600, 0o640, 0o2664):
            with self.subTest(oct(mode)):
                if owner:
                    os.chown(zpath, *owner)
                os.chmod(zpath, mode)
                self.file("a.txt", b"changed %o" % mode)
                r = self.pkzip("B", "A.TXT")
                self.assertEqual(r.returncode, 0, r.stderr)
                st = os.stat(zpath)
                self.assertEqual(self.check_archive(zpath).read("a.txt"), b"changed %o" % mode)
                self.assertEqual(oct(st.st_mode & 0o7777), oct(mode))
                if owner:
                    self.assertEqual((st.st_uid, st.st_gid), owner)

    def test_a_user_keeps_the_group_of_an_archive_of_another_owner(self):
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv to run as a user of a group")
        # nobody, a member of group 100, updates root's archive that group 100 may write.
        tools = tempfile.mkdtemp(prefix="pkzipbin")
        self.addCleanup(shutil.rmtree, tools)
        os.chmod(tools, 0o755)
        shutil.copy(PKZIP, tools)
        self.file("a.txt", b"a")
        zpath = os.path.join(self.root, "B.ZIP")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        os.chown(zpath, 0, 100)
        os.chmod(zpath, 0o664)
        os.chmod(self.root, 0o777)
        self.file("a.txt", b"changed")
        os.chmod(os.path.join(self.root, "a.txt"), 0o644)
        r = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--groups=100",
                            os.path.join(tools, os.path.basename(PKZIP)), "B", "A.TXT"],
                           cwd=self.root, env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        st = os.stat(zpath)
        self.assertEqual((st.st_uid, st.st_gid, oct(st.st_mode & 0o7777)), (65534, 100, oct(0o664)))
        self.assertEqual(self.check_archive(zpath).read("a.txt"), b"changed")

    def test_the_data_reaches_the_disk_before_the_rename(self):
        if shutil.which("strace") is None:
            self.skipTest("needs strace to see the system calls")
        self.file("a.txt", b"a")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        self.file("a.txt", b"changed")
        log = os.path.join(self.root, "calls")
        r = subprocess.run(["strace", "-f", "-qq", "-o", log, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                            PKZIP, "B", "A.TXT"], cwd=self.root, env=self.env, capture_output=True, text=True,
                           timeout=120)
        if "ptrace" in r.stderr or not os.path.exists(log):
            self.skipTest("strace cannot trace here: " + r.stderr.strip())
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(log) as f:
            calls = [line.split(None, 1)[1].split("(")[0] for line in f if "(" in line]
        os.remove(log)
        renamed = [i for i, c in enumerate(calls) if c.startswith("rename")]
        self.assertEqual(len(renamed), 1, calls)
        self.assertIn("fsync", calls[:renamed[0]], "the new archive's data before its rename")
        self.assertIn("fsync", calls[renamed[0]:], "the directory after the rename")


def unzip_test(path):
    """unzip -t's verdict: 0 passed, 1 passed with warnings, 2 failed."""
    r = subprocess.run(["unzip", "-tqq", path], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return min(r.returncode, 2)


def readable(path):
    """The entries Python's zipfile reads back whole, by name, with their data."""
    found = {}
    try:
        z = zipfile.ZipFile(path)
    except (zipfile.BadZipFile, OSError, ValueError, NotImplementedError):
        return found
    for info in z.infolist():
        try:
            found[info.filename] = z.read(info)
        except Exception:  # each reader's own way to refuse an entry
            pass
    return found


class Update(Drive):
    def add_to(self, archive, data=b"added\n"):
        """Adds NEW.TXT to a copy of archive as T.ZIP: the exit code, the copy's path
        and the readers' view of it before."""
        zpath = os.path.join(self.root, "T.ZIP")
        shutil.copyfile(archive, zpath)
        self.file("NEW.TXT", data)
        before = (self.bytes_of(zpath), unzip_test(zpath), readable(zpath))
        r = subprocess.run([PKZIP, "T", "NEW.TXT"], cwd=self.root, env=self.env, capture_output=True,
                           text=True, errors="replace", timeout=60)
        self.assertEqual([n for n in os.listdir(self.root) if n.upper().startswith("T.ZIP.")], [],
                         "no temporary file")
        return r, zpath, before

    def check_update(self, archive):
        """An update that ends 0 leaves nothing a reader took before less readable;
        one refused (3) leaves the archive byte for byte."""
        r, zpath, (old, verdict, entries) = self.add_to(archive)
        self.assertIn(r.returncode, (0, 3), r.stderr)
        if r.returncode == 3:
            self.assertEqual(self.bytes_of(zpath), old, "refused, left as it was")
            self.assertIn("left as it is", r.stderr)
        else:
            self.assertLessEqual(unzip_test(zpath), verdict, "unzip -t")
            after = readable(zpath)
            self.assertEqual(after.get("NEW.TXT"), b"added\n")
            for name, data in entries.items():
                self.assertEqual(after.get(name), data, name)
        return r.returncode, zpath


class DamagedArchives(Update):
    """Archives whose headers disagree, whose data has a gap or whose entry has no name,
    made here: an update is refused and a listing warns."""

    def damaged(self, how):
        """Two stored entries, written here header by header, then damaged."""
        local, central = b"", b""
        for name, data in ((b"a.txt", b"first entry\n" * 20), (b"" if how == "no name" else b"b.txt", b"second\n")):
            crc, stamp = zlib.crc32(data), (0x2A21 << 16) | 0x6000
            head = struct.pack("<HHHIIIIHH", 10, 0, 0, stamp, crc, len(data), len(data), len(name), 0)
            central += (b"PK\x01\x02" + struct.pack("<H", 0x031E) + head + struct.pack("<HHHII", 0, 0, 0, 0o644 << 16,
                        len(local)) + name)
            local += b"PK\x03\x04" + head + name + data
        end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 2, 2, len(central), len(local), 0)
        data = bytearray(local + central + end)
        at = len(local)  # the first central header
        if how == "central CRC":
            data[at + 16] ^= 1
        elif how == "central size":
            data[at + 24] += 1
        elif how == "central method":
            data[at + 10] = 8
        elif how == "central flags":  # encrypted, options, UTF-8: where the local says none
            struct.pack_into("<H", data, at + 8, 0x08F1)
        elif how == "central UTF-8 flag":
            struct.pack_into("<H", data, at + 8, 0x0800)
        elif how == "local option bits":
            struct.pack_into("<H", data, 6, 0x0002)
        elif how == "central descriptor flag":
            struct.pack_into("<H", data, at + 8, 0x0008)
        elif how == "gap":
            struct.pack_into("<I", data, len(data) - 6, at + 5)
            data[at:at] = b"\0" * 5
        path = os.path.join(self.root, "src.zip")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_refused_for_writing_listed_with_a_warning(self):
        for how in ("central CRC", "central size", "central method", "central flags", "central UTF-8 flag",
                    "local option bits", "gap", "no name"):
            with self.subTest(how):
                code, zpath = self.check_update(self.damaged(how))
                self.assertEqual(code, 3)
                listed = self.pkzip("-v", "T")
                self.assertEqual(listed.returncode, 0, listed.stderr)
                self.assertIn("warning", listed.stderr)
                self.assertIn("a.txt", listed.stdout)

    def test_a_descriptor_flag_in_one_header_only_is_no_fault(self):
        # Bit 3 says only where the local header's CRC and sizes are: the central ones
        # hold them in any case, and the local header's bit tells where its data ends.
        code, zpath = self.check_update(self.damaged("central descriptor flag"))
        self.assertEqual(code, 0)
        self.assertEqual(unzip_test(zpath), 0)

    def test_sound_archives_of_other_tools_are_updated(self):
        # (what, how it is made)
        cases = [
            ("Info-ZIP's zip", ["zip", "-q", "src.zip", "a.txt"]),
            ("zip streaming from a pipe", ["sh", "-c", "cat a.txt | zip -q src.zip -"]),
            ("Python's zipfile", 1),
            # A count of all ones without a zip64 end record: the count it says.
            ("65535 entries, no zip64", 65535),
        ]
        self.file("a.txt", b"some text\n" * 50)
        for what, command in cases:
            with self.subTest(what):
                src = os.path.join(self.root, "src.zip")
                if os.path.exists(src):
                    os.remove(src)
                if isinstance(command, int):
                    with zipfile.ZipFile(src, "w", zipfile.ZIP_DEFLATED) as z:
                        z.write(os.path.join(self.root, "a.txt"), "a.txt")
                        for i in range(1, command):
                            z.writestr("e%d" % i, b"")
                elif shutil.which(command[0]) is None or shutil.which("zip") is None:
                    self.skipTest("needs zip")
                else:
                    subprocess.run(command, cwd=self.root, check=True)
                code, zpath = self.check_update(src)
                self.assertEqual(code, 0)
                listed = self.pkzip("-v", "T")
                self.assertNotIn("warning", listed.stderr)


class PeerArchives(Update):
    """Each archive of libzip's regression suite, one file added: no crash, no hang,
    no temporary file, nothing less readable; the damaged ones refused or left as
    damaged as they were."""

    # (archive, exit code) where the outcome is known; every other one ends 0 or 3.
    KNOWN = [("incons-central-crc.zip", 3), ("incons-central-compsize-larger.zip", 3),
             ("incons-central-compsize-larger-toolarge.zip", 3), ("incons-central-compsize-smaller.zip", 3),
             ("incons-central-compression-method.zip", 3), ("incons-central-size-larger.zip", 3),
             ("gap.zip", 3), ("gap-add.zip", 3), ("gap-delete.zip", 3), ("gap-replace.zip", 3),
             ("filename_empty.zip", 3), ("filename_duplicate_empty.zip", 3),
             ("utf-8-standardization-input.zip", 3), ("broken.zip", 0), ("incons-data.zip", 0),
             ("test.zip", 0), ("zip64.zip", 0), ("streamed.zip", 0), ("streamed-zip64.zip", 0),
             ("junk-at-end.zip", 0), ("filename_duplicate.zip", 0), ("encrypt.zip", 0),
             ("extra_field_align_1-0.zip", 0), ("extra_field_align_3-ef_00.zip", 0),
             ("zip-in-archive-comment.zip", 3), ("incons-local-crc.zip", 3)]

    def setUp(self):
        super().setUp()
        self.suite = os.environ.get("LIBZIP_REGRESS", "")
        if not self.suite or not os.path.isdir(self.suite):
            self.skipTest("libzip's regression archives not fetched (scripts/fetch-peer-archives.sh): "
                          "LIBZIP_REGRESS=%r" % self.suite)

    def test_every_archive_of_the_suite(self):
        archives = sorted(n for n in os.listdir(self.suite) if n.endswith(".zip"))
        self.assertGreaterEqual(len(archives), 100)
        known = dict(self.KNOWN)
        self.assertLessEqual(set(known), set(archives))
        for name in archives:
            with self.subTest(name):
                code, zpath = self.check_update(os.path.join(self.suite, name))
                if name in known:
                    self.assertEqual(code, known[name])
                if name in ("broken.zip", "incons-data.zip"):
                    self.assertEqual(unzip_test(zpath), 2, "as damaged as it was")
                listed = subprocess.run([PKZIP, "-v", "T"], cwd=self.root, env=self.env, capture_output=True,
                                        text=True, errors="replace", timeout=60)
                self.assertIn(listed.returncode, (0, 3), listed.stderr)
                self.assertEqual("refused for writing" in listed.stderr, code == 3 and listed.returncode == 0,
                                 "a listing warns of what an update refuses")
                os.remove(zpath)

    def test_archives_of_the_suite_with_bytes_changed(self):
        # The same archives with a few bytes changed at random (a fixed seed, so each run
        # meets the same ones): an update ends 0 or refuses with 3 and leaves the archive
        # byte for byte, never a crash, a hang or a temporary file.
        rng = random.Random(20)
        archives = sorted(n for n in os.listdir(self.suite) if n.endswith(".zip"))
        src = os.path.join(self.root, "src.zip")
        for round in range(200):
            name = rng.choice(archives)
            data = bytearray(self.bytes_of(os.path.join(self.suite, name)))
            for _ in range(rng.randint(1, 6)):
                data[rng.randrange(len(data))] = rng.randrange(256)
            with open(src, "wb") as f:
                f.write(data)
            with self.subTest(name, round=round):
                r, zpath, (old, _, _) = self.add_to(src)
                self.assertIn(r.returncode, (0, 3), r.stderr)
                if r.returncode == 3:
                    self.assertEqual(self.bytes_of(zpath), old)
                listed = subprocess.run([PKZIP, "-v", "T"], cwd=self.root, env=self.env, capture_output=True,
                                        timeout=60)
                self.assertIn(listed.returncode, (0, 3))


if __name__ == "__main__":
    unittest.main()
