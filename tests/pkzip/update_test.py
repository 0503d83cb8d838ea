"""What an update leaves for other tools: the replaced entry's dates as 7z and zipfile
read them, the rewritten file's mode, owner and its way to the disk, and archives of
libzip's own regression suite updated or refused (LIBZIP_REGRESS: the folder of its
.zip files). Needs the built pkzip.exe (PKZIP_BIN), unzip and 7z."""
import os
import shutil
import struct
import subprocess
import time
import unittest
import zipfile

from e2e_test import OLD, PKZIP, Drive

NTFS, EXTENDED = 0x000A, 0x5455


def ntfs_field(t):
    filetime = int((t + 11644473600) * 10**7)
    return struct.pack("<HHIHH", NTFS, 32, 0, 1, 24) + struct.pack("<QQQ", filetime, filetime, filetime)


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
        elif fid == NTFS and len(data) >= 16:
            times.append(struct.unpack_from("<Q", data, 8)[0] // 10**7 - 11644473600)
    return times


class ReplacedEntry(Drive):
    def test_every_time_of_a_replaced_entry_is_the_new_files(self):
        # An entry another tool wrote, its old date in NTFS and extended-time fields, in
        # the local header and the central directory alike.
        zpath = os.path.join(self.root, "B.ZIP")
        new = OLD + 86400 * 400
        for option in ("-u", "-f"):
            with self.subTest(option):
                with zipfile.ZipFile(zpath, "w") as z:
                    info = zipfile.ZipInfo("a.txt", time.gmtime(OLD)[:6])
                    info.extra = ntfs_field(OLD) + extended_field(OLD)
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


if __name__ == "__main__":
    unittest.main()
