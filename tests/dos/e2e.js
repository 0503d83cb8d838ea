// The DOS end-to-end tests: every scenario of tests/scenarios (and the DOS-only ones of
// tests/dos/scenarios) run through KEEPUP.EXE or REDATER.EXE under DOSBox-X and under
// Debian's DOSBox 0.74, which cover each other's gaps.
//
//   node e2e.js --bin BUILD-DOS/bin [--emulator dosbox-x|dosbox]... [--jobs N] [--list] [NAME...]
//
// Without names it runs every scenario that is not marked "only: host", on every
// emulator (DOSBox-X first) unless --emulator picks some. Prints one line per scenario
// and the differences of each failure; the exit code is 1 on any failure.
// DOS_KEEP=1 keeps each scenario's images and records; DOS_SHOW=1 prints its output.
// Required as a module (bench/dos.js) it runs nothing and lends runScenario.
'use strict';
const fs = require('fs');
const path = require('path');
const scenarios = require('./scenario');
const dos = require('./dosrun');

const { execFileSync } = require('child_process');

const sharedDir = path.join(__dirname, '..', 'scenarios');
const ownDir = path.join(__dirname, 'scenarios');

// What each emulator can show, in one place:
//   stamps    INT 21h 5701h sets a file's stamp; without it the "stamp:" checks are
//             left out (every other file is still held to its old stamp)
//   redirect  the program's standard output can go to a file: it then always does, and
//             is read from E:\OUT.TXT (exact bytes); else it is cut out of the
//             emulator's console (exact for ASCII only). Scenarios with "stdout-room:"
//             need a file, those with a critical error on handle 1 the console
//   fullDisk  a write on a full disk stores what fits and says so ("disk-free:")
//   bareNames a search gives a name without extension as DOS does ("README", not
//             "README."); without it, scenarios with such a file are left out
//   disks     what drives D: and E: (those the emulator writes besides C:) are made
//             as: "floppy" (FAT12) or "hdd" (FAT16, as C: always is)
//   gaps      scenarios skipped there, with the reason; the host build proves them
//   command   the program it needs on the PATH, if any
const emulators = {
  'dosbox-x': {
    title: 'DOSBox-X (npm emulators)',
    stamps: true,
    // A redirected program's end crashes this build (see DOS-NOTES).
    redirect: false,
    fullDisk: true,
    bareNames: true,
    disks: 'floppy',
    gaps: {
      keepup_read_only_list_file: 'DOSBox-X truncates a read-only file on create (3Ch)',
      redater_read_only_file_skipped_but_counted: 'DOSBox-X opens a read-only file for writing (3D02h)',
    },
  },
  dosbox: {
    title: "Debian's DOSBox 0.74",
    command: 'dosbox',
    // 5701h answers success and changes nothing.
    stamps: false,
    redirect: true,
    // On a full FAT image it reports every write as complete and writes past the end.
    fullDisk: false,
    // Its FAT driver puts a dot after every file name without extension.
    bareNames: false,
    // Its FAT12 driver corrupts the allocation table when it writes files.
    disks: 'hdd',
    gaps: {
      keepup_read_only_list_file: 'DOSBox truncates a read-only file on create (3Ch)',
      redater_read_only_file_skipped_but_counted: 'DOSBox opens a read-only file for writing (3D02h)',
    },
  },
};

// Why a scenario cannot run on an emulator, or null.
function gap(emu, s) {
  if (emu.gaps[s.name]) return emu.gaps[s.name];
  if (s.stdoutRoom !== null && !emu.redirect) return 'needs standard output redirected to a file';
  if (emu.redirect && s.fault && s.fault.kind === 'critical' && s.fault.words[2] === '1') return 'needs standard output on the console';
  if (!emu.fullDisk && s.diskFree !== null) return 'a write on a full disk is not reported';
  if (!emu.bareNames && s.files.some((f) => !f.path.slice(f.path.lastIndexOf('\\')).includes('.'))) return 'a search names a file without extension with a trailing dot';
  return null;
}

function contentOf(size) {
  const digits = Buffer.from('0123456789');
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) b[i] = digits[i % 10];
  return b;
}

// ---- Expected console text ---------------------------------------------------------

// Where the run-failure report must point: the return address of the nth call of a line
// ender (WriteLn) in the function, from the program's ELF, as "0000:XXXX" (code, data
// and stack share one segment, which the report counts from the load image).
function reportLocation(bin, program, at) {
  const elf = path.join(bin, '..', 'common', 'dos', `${program}.elf`);
  const code = execFileSync('objdump', ['-d', '-C', '-mi386', '-Mdata16,addr16', elf], { encoding: 'utf8', maxBuffer: 1 << 26 });
  const start = Math.max(code.indexOf(`<${at.fn}(`), code.indexOf(`<${at.fn}>:`));
  if (start < 0) throw new Error(`${at.fn} not found in ${elf}`);
  const body = code.slice(start, code.indexOf('\n\n', start));
  const lines = body.split('\n');
  let seen = 0;
  for (let i = 0; i < lines.length - 1; ++i) {
    if (/\bcalll\s+[0-9a-f]+ <WriteLn\(/.test(lines[i]) && ++seen === at.n) {
      const next = /^\s*([0-9a-f]+):/.exec(lines[i + 1]);
      return `0000:${next[1].toUpperCase().padStart(4, '0')}`;
    }
  }
  throw new Error(`${at.fn} has no call ${at.n} of WriteLn`);
}

// The engine has expanded the rest; where a run-failure report points is this runner's.
function expectedStdout(s, where) {
  return s.stdout.map((l) => l.split('@where').join(where) + '\r\n').join('');
}

// ---- The C: tree -----------------------------------------------------------------

// Every entry of the scenario as a tree, so that each directory's entries are made in
// byte order of their names: the order in which the host lists them.
function tree(s, pkzipBin) {
  const root = { kind: 'dir', children: new Map(), attrs: '' };
  const at = (p, make) => {
    const parts = p.split('\\').filter(Boolean);
    let node = root;
    parts.forEach((part, i) => {
      const last = i === parts.length - 1;
      if (!node.children.has(part)) {
        node.children.set(part, last ? make() : { kind: 'dir', children: new Map(), attrs: '' });
      } else if (last) {
        Object.assign(node.children.get(part), make());
      }
      node = node.children.get(part);
    });
  };
  for (const d of s.dirs) at(d.path, () => ({ kind: 'dir', children: new Map(), attrs: d.attrs }));
  for (const f of s.files) at(f.path, () => ({ kind: 'file', data: contentOf(f.size), stamp: f.stamp, attrs: f.attrs }));
  for (const p of s.pkzips) at(p.path, () => ({ kind: 'file', data: pkzipBin, stamp: [1980, 1, 1, 0, 0, 0], attrs: '' }));
  return root;
}

function fill(image, node, dosDir, scratch) {
  const names = [...node.children.keys()].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  const later = [];
  for (const name of names) {
    const child = node.children.get(name);
    const p = `${dosDir}\\${name}`;
    if (child.kind === 'dir') {
      dos.mtools('mmd', ['-i', image, '::' + p.replace(/\\/g, '/')]);
      later.push([child, p]);
    } else {
      const host = path.join(scratch, 'put');
      fs.writeFileSync(host, child.data);
      dos.put(image, host, p, child.stamp, child.attrs);
    }
  }
  for (const [child, p] of later) fill(image, child, p, scratch);
  // Attributes last: a read-only directory still takes its entries above.
  for (const [child, p] of later) {
    const flags = [...child.attrs].map((a) => '+' + a);
    if (flags.length) dos.mtools('mattrib', ['-i', image, ...flags, '::' + p.replace(/\\/g, '/')]);
  }
}

// Fills a disk until only bytes are free (rounded down to whole clusters by FAT).
function leaveFree(image, bytes, scratch) {
  const free = dos.freeBytes(image);
  if (free <= bytes) return;
  const host = path.join(scratch, 'filler');
  fs.writeFileSync(host, Buffer.alloc(free - bytes));
  dos.put(image, host, '\\FILLER.BIN', [1980, 1, 1, 0, 0, 0], '');
}

function totalBytes(s) {
  return s.files.reduce((n, f) => n + f.size, 0) + s.pkzips.length * 8192;
}

// ---- What the runner saw ------------------------------------------------------------

// Every program puts back the Ctrl-C and critical-error entries before it ends. After a
// Ctrl-C it prints nothing more, puts them back itself and ends with 255; an INT 24h
// handler answers as the scenario says (fail unless told) and keeps the registers.
function faultProblems(s, got, emu) {
  const problems = [];
  if (got.vectors !== 'kept') problems.push(`INT 23h/24h at the program's exit: ${got.vectors}`);
  const after = (got.after || '').trim().split(/\s+/).filter(Boolean).map((c) => {
    const [ax, bx] = c.split('/').map((x) => parseInt(x, 16));
    return { ah: ax >> 8, al: ax & 0xff, bx, text: c };
  });
  if (s.fault && s.fault.kind === 'break') {
    // Output to a file: closing it writes out the buffered rest once (the output file
    // shows that nothing new came); the console has nothing buffered at a line end.
    const writes = after.filter((c) => c.ah === 0x40 && (c.bx === 1 || c.bx === 2));
    if (writes.length > (emu.redirect ? 1 : 0)) problems.push(`console writes after the Ctrl-C: ${writes.map((c) => c.text).join(' ')}`);
    for (const v of [0x23, 0x24]) {
      if (!after.some((c) => c.ah === 0x25 && c.al === v)) problems.push(`INT ${v.toString(16)}h not put back after the Ctrl-C: ${got.after}`);
    }
    const last = after[after.length - 1];
    if (!last || last.ah !== 0x4c || last.al !== 0xff) problems.push(`the run did not end with 4CFFh after the Ctrl-C: ${got.after}`);
  }
  if (s.fault && s.fault.kind === 'critical') {
    const [answer, kept] = (got.answer || '').split(' ');
    const want = s.answer === null ? 3 : s.answer;
    if (answer !== String(want)) problems.push(`INT 24h answer: want ${want}, got ${answer}`);
    if (kept !== 'kept=yes') problems.push('the INT 24h handler changed SS, SP, DS, ES, BX, CX or DX');
  }
  return problems;
}

// ---- One scenario ------------------------------------------------------------------

// The block DOS loads a program into, from its header: prefix, image and minimum extra
// allocation, the image in whole 512-byte pages as both DOSBoxes count it (so at most 31
// paragraphs more than MS-DOS would give).
function loadBlock(exe) {
  const h = fs.readFileSync(exe).subarray(0, 32);
  return 16 + Math.ceil((h.readUInt16LE(4) * 512 - h.readUInt16LE(8) * 16) / 16) + h.readUInt16LE(10);
}

function diffText(want, got) {
  const w = want.split('\r\n');
  const g = got.split('\r\n');
  const out = [];
  for (let i = 0; i < Math.max(w.length, g.length); ++i) {
    if (w[i] !== g[i]) {
      out.push(`  line ${i + 1}: want ${JSON.stringify(w[i])}`);
      out.push(`  ${' '.repeat(String(i + 1).length + 6)}got  ${JSON.stringify(g[i])}`);
      if (out.length > 12) break;
    }
  }
  return out.join('\n');
}

const sameStamp = (mtime, stamp) => Math.abs(mtime.getTime() - dos.utc(stamp).getTime()) < 1000;
const show = (d) => d.toISOString().replace('T', ' ').slice(0, 19);

// seen, when given, receives what the run showed: the console (stdout), the exit code
// and, when the stand-in PKZIP ran under KEEPUP, its memory record in paragraphs
// (memory: { largest, kept, block }).
async function runScenario(s, bin, facts, emu, seen = null) {
  const problems = [...s.errors];
  if (problems.length) return problems;
  const scratch = dos.tempDir(`dos-${s.name}-`);
  try {
    const cFile = path.join(scratch, 'c.img');
    const dFile = path.join(scratch, 'd.img');
    const c = dos.makeHardDisk(cFile, Math.max(4096, Math.ceil(totalBytes(s) / 1024 * 1.1) + 1024));
    const disk = (file) => (emu.disks === 'hdd' ? dos.makeHardDisk(file, 4096) : dos.makeFloppy(file));
    const d = disk(dFile);
    fill(c, tree(s, fs.readFileSync(path.join(bin, 'PKZIP.EXE'))), '', scratch);
    if (s.diskFree !== null) leaveFree(c, s.diskFree, scratch);

    const exe = s.exe;
    const [y, mo, da, h, mi, se] = s.clock;
    const job = [`D:\\${exe}`, s.args === '' ? '' : ` ${s.args}`, `C:${s.cwd}`,
      `${y} ${mo} ${da} ${h} ${mi} ${se}`, s.heap === null ? '-' : String(s.heap), ...s.env];
    const jobFile = path.join(scratch, 'JOB.TXT');
    fs.writeFileSync(jobFile, job.join('\r\n') + '\r\n', 'latin1');
    const exits = s.pkzips.map((p) => `${p.exit} C:${p.path}`).join('\r\n') + '\r\n';
    fs.writeFileSync(path.join(scratch, 'PKEXIT.TXT'), exits, 'latin1');
    const talkers = s.pkzips.filter((p) => p.talks).map((p) => `0 C:${p.path}`).join('\r\n') + '\r\n';
    fs.writeFileSync(path.join(scratch, 'PKTALK.TXT'), talkers, 'latin1');
    for (const f of [exe, 'RUN.EXE']) dos.mtools('mcopy', ['-i', d, path.join(bin, f), `::${f}`]);
    for (const f of ['JOB.TXT', 'PKEXIT.TXT', 'PKTALK.TXT']) dos.mtools('mcopy', ['-i', d, path.join(scratch, f), `::${f}`]);


    const fault = s.fault ? ` ${s.fault.words.join(' ')}` : '';
    const command = `D:\\RUN.EXE D:\\JOB.TXT D:\\RESULT.TXT${fault}`;
    // The output as the program wrote it.
    let stdout;
    if (emu.redirect) {
      const e = disk(path.join(scratch, 'e.img'));
      const log = await dos.sessionDosbox(scratch,
        [['c', 'c.img', 'hdd'], ['d', 'd.img', emu.disks], ['e', 'e.img', emu.disks]],
        [`${command} > E:\\OUT.TXT`], 30000);
      const out = dos.readTree(e, path.join(scratch, 'e')).get('\\OUT.TXT');
      if (!out) {
        problems.push(`no output file E:\\OUT.TXT; DOSBox said:\n${log}`);
        return problems;
      }
      stdout = fs.readFileSync(out.host, 'latin1');
    } else {
      stdout = await dos.sessionX(cFile, dFile, [command], 60000);
    }

    if (process.env.DOS_SHOW) console.log(stdout);
    const cTree = dos.readTree(c, path.join(scratch, 'c'));
    const dTree = dos.readTree(d, path.join(scratch, 'd'));
    const record = (name) => (dTree.has(`\\${name}`) ? fs.readFileSync(dTree.get(`\\${name}`).host, 'latin1') : null);

    const result = record('RESULT.TXT');
    if (result === null) {
      problems.push(`the runner recorded no exit code; console:\n${stdout}`);
      return problems;
    }
    const [exitLine, ...recorded] = result.trim().split(/\r?\n/);
    const got = Object.fromEntries(recorded.map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
    const exit = Number(exitLine);
    if (seen) Object.assign(seen, { stdout, exit });
    if (s.exit !== null && exit !== s.exit) problems.push(`exit code: want ${s.exit}, got ${exit}`);
    problems.push(...faultProblems(s, got, emu));
    if (s.stdout !== null) {
      let want = expectedStdout(s, s.reportAt ? reportLocation(bin, s.program, s.reportAt) : '@where');
      if (s.stdoutRoom !== null) {
        // What reached the disk before it was full; the rest of the block is the
        // run's output as far as it went, for the reader.
        if (want.length <= s.stdoutRoom) problems.push(`the output (${want.length} bytes) fits in the room of ${s.stdoutRoom}`);
        want = want.slice(0, s.stdoutRoom);
      }
      if (stdout !== want) problems.push(`stdout differs:\n${diffText(want, stdout)}`);
    }

    const up = (p) => p.toUpperCase();
    const named = new Set([...s.absent, ...s.contents.map((x) => x.path)].map(up));
    const stamped = new Map(s.stamps.map((x) => [up(x.path), x.stamp]));
    for (const f of s.files) {
      const got = cTree.get(up(f.path));
      if (named.has(up(f.path))) continue;
      if (!got) { problems.push(`${f.path} is gone`); continue; }
      if (!fs.readFileSync(got.host).equals(contentOf(f.size))) problems.push(`${f.path}: size or contents changed`);
      if (!stamped.has(up(f.path)) && !sameStamp(got.mtime, f.stamp)) problems.push(`${f.path}: stamp changed to ${show(got.mtime)}`);
    }
    for (const [p, stamp] of emu.stamps ? stamped : []) {
      const got = cTree.get(p);
      if (!got) problems.push(`${p}: missing, want stamp ${stamp}`);
      else if (!sameStamp(got.mtime, stamp)) problems.push(`${p}: stamp ${show(got.mtime)}, want ${show(dos.utc(stamp))}`);
    }
    for (const p of s.absent) if (cTree.has(up(p))) problems.push(`${p} should not exist`);
    for (const c2 of s.contents) {
      const got = cTree.get(up(c2.path));
      const want = c2.lines.map((l) => l + '\r\n').join('');
      if (!got) problems.push(`${c2.path}: missing`);
      else if (fs.readFileSync(got.host, 'latin1') !== want) problems.push(`${c2.path} differs:\n${diffText(want, fs.readFileSync(got.host, 'latin1'))}`);
    }

    const ran = record('PKRAN.TXT');
    if (s.pkzipRan !== null) {
      if (s.pkzipRan === 'none' && ran !== null) problems.push(`a stand-in ran: ${ran}`);
      if (s.pkzipRan !== 'none' && (ran === null || up(ran) !== up(`C:${s.pkzipRan}`))) problems.push(`stand-in run: want C:${s.pkzipRan}, got ${ran}`);
    }
    if (s.pkzipTail !== null) {
      const tail = record('PKTAIL.TXT');
      if (tail !== s.pkzipTail) problems.push(`PKZIP command tail: want ${JSON.stringify(s.pkzipTail)}, got ${JSON.stringify(tail)}`);
    }
    if (s.pkzipList !== null) {
      const list = record('PKLIST.TXT');
      const want = s.pkzipList.map((l) => l + '\r\n').join('');
      if (list !== want) problems.push(`list file as PKZIP saw it: want ${JSON.stringify(want)}, got ${JSON.stringify(list)}`);
    }
    // While PKZIP runs, KEEPUP keeps no more than the block it was loaded into.
    const memory = record('PKMEM.TXT');
    if (memory !== null) {
      const [largest, kept] = memory.trim().split(' ').map(Number);
      const block = loadBlock(path.join(bin, exe));
      const who = s.program.toUpperCase();
      if (seen) seen.memory = { largest, kept, block };
      facts.push(`${s.name}: ${who} kept ${kept} paragraphs (load block ${block}), PKZIP found ${largest} free`);
      if (kept > block) problems.push(`${who} kept ${kept} paragraphs while PKZIP ran; its load block is ${block}`);
    }
    return problems;
  } finally {
    if (!process.env.DOS_KEEP) fs.rmSync(scratch, { recursive: true, force: true });
    else console.log(`  kept ${scratch}`);
  }
}

async function runOn(key, chosen, bin, jobs) {
  const emu = emulators[key];
  console.log(`---- ${emu.title}`);
  if (emu.command) {
    try {
      execFileSync('sh', ['-c', `command -v ${emu.command}`], { stdio: 'ignore' });
    } catch (e) {
      const summary = `${key}: ${emu.command} is not installed`;
      console.log(`FAIL ${summary}`);
      return { failed: 1, summary };
    }
  }
  let failed = 0;
  let skipped = 0;
  let next = 0;
  const facts = [];
  const worker = async () => {
    while (next < chosen.length) {
      const s = chosen[next++];
      const why = gap(emu, s);
      if (why) {
        ++skipped;
        console.log(`skip ${key}: ${s.name}: ${why}`);
        continue;
      }
      let problems;
      try {
        problems = await runScenario(s, bin, facts, emu);
      } catch (e) {
        problems = [String(e && e.stack || e)];
      }
      if (problems.length) {
        ++failed;
        console.log(`FAIL ${key}: ${s.name} (${s.source})\n${problems.join('\n')}`);
      } else {
        console.log(`ok   ${key}: ${s.name}`);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, jobs) }, worker));
  for (const f of facts) console.log(`note ${key}: ${f}`);
  const summary = `${key}: ${chosen.length - failed - skipped} of ${chosen.length} scenarios passed, ${skipped} skipped`;
  console.log(summary);
  return { failed, summary };
}

function loadScenarios(bin) {
  return scenarios.load([sharedDir, ownDir], scenarios.toolIn(bin));
}

async function main() {
  const args = process.argv.slice(2);
  let bin = null;
  let jobs = 4;
  let list = false;
  const names = [];
  const picked = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--bin') bin = args[++i];
    else if (args[i] === '--jobs') jobs = Number(args[++i]);
    else if (args[i] === '--list') list = true;
    else if (args[i] === '--emulator') picked.push(args[++i]);
    else names.push(args[i]);
  }
  const all = loadScenarios(bin || path.join(__dirname, '..', '..', 'build-dos', 'bin')).filter((s) => s.only !== 'host');
  if (list) {
    for (const s of all) console.log(s.name);
    return 0;
  }
  const usage = 'usage: node e2e.js --bin BUILD-DOS/bin [--emulator dosbox-x|dosbox]... [--jobs N] [NAME...]';
  if (!bin) throw new Error(usage);
  for (const key of picked) if (!emulators[key]) throw new Error(`unknown emulator ${key}; ${usage}`);
  const chosen = names.length ? all.filter((s) => names.includes(s.name)) : all;
  if (names.length && chosen.length !== names.length) throw new Error(`unknown scenario among ${names.join(' ')}`);

  const results = [];
  for (const key of picked.length ? picked : Object.keys(emulators)) results.push(await runOn(key, chosen, bin, jobs));
  if (results.length > 1) for (const r of results) console.log(r.summary);
  return results.some((r) => r.failed) ? 1 : 0;
}

if (require.main === module) {
  main().then((code) => process.exit(code), (e) => { console.error(e); process.exit(2); });
}

module.exports = { emulators, runScenario, loadScenarios };
