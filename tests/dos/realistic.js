// A realistic tree for the DOS targets, held to the host build: some 2,200 files in
// 260 directories three levels deep, three directories of more than 62 entries
// (past a directory's first cluster), stamps from 1985 to 2025. The same tree runs
// through the host programs (build/bin) first; their standard output, KEEPUP's list
// file as PKZIP saw it and the stamps REDATER left become what each DOS target must
// give byte for byte.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const dos = require('./dosrun');

// A small deterministic generator, so that every run builds the same tree.
function random(seed) {
  let x = seed;
  return (n) => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return Math.floor((x / 2147483648) * n);
  };
}

const words = ['SRC', 'DOCS', 'LIB', 'BIN', 'DATA', 'TEST', 'UTIL', 'MISC', 'OLD', 'NEW', 'WORK',
  'TMP', 'APP', 'NET', 'GAME', 'TOOLS', 'FONT', 'SOUND', 'MAIL', 'NOTES'];
// Every name has an extension: DOSBox 0.74 shows a bare name with a trailing dot.
const extensions = ['TXT', 'C', 'H', 'DOC', 'DAT', 'BAT', 'EXE', 'COM', 'OBJ', 'BAK'];

// The tree as scenario entries: dirs and files with stamps (even seconds) and sizes.
function makeTree() {
  const r = random(1992);
  const dirs = [];
  const files = [];
  const stamp = () => [1985 + r(41), 1 + r(12), 1 + r(28), r(24), r(60), 2 * r(30)];
  const fill = (dir, count) => {
    const names = new Set();
    while (names.size < count) {
      const ext = extensions[r(extensions.length)];
      const base = `${words[r(words.length)].slice(0, 5)}${r(1000)}`;
      names.add(`${base}.${ext}`);
    }
    for (const name of names) files.push({ path: `${dir}\\${name}`, stamp: stamp(), size: r(1500), attrs: '' });
  };
  const big = new Set(['\\DATA\\D3', '\\SRC', '\\TOOLS\\D1\\D2']);
  for (const top of ['APP', 'BIN', 'DATA', 'DOCS', 'GAME', 'LIB', 'MAIL', 'NET', 'SRC', 'TOOLS', 'UTIL', 'WORK']) {
    const topPath = `\\${top}`;
    dirs.push({ path: topPath, attrs: '' });
    fill(topPath, big.has(topPath) ? 120 : 4 + r(10));
    const subs = 4 + r(8);
    for (let i = 1; i <= subs; ++i) {
      const sub = `${topPath}\\D${i}`;
      dirs.push({ path: sub, attrs: '' });
      fill(sub, big.has(sub) ? 90 : 3 + r(12));
      for (let j = 1; j <= r(3) + 1; ++j) {
        const leaf = `${sub}\\D${j}`;
        dirs.push({ path: leaf, attrs: '' });
        fill(leaf, big.has(leaf) ? 75 : 2 + r(10));
      }
    }
  }
  return { dirs, files };
}

// Writes the tree into a host folder, files of digits as the DOS runner makes them.
function writeHostTree(root, t, contentOf) {
  const host = (p) => path.join(root, ...p.split('\\').filter(Boolean));
  for (const d of t.dirs) fs.mkdirSync(host(d.path), { recursive: true });
  for (const f of t.files) {
    fs.writeFileSync(host(f.path), contentOf(f.size));
    fs.utimesSync(host(f.path), dos.utc(f.stamp), dos.utc(f.stamp));
  }
}

// Runs a host program on a copy of the tree with the stand-in PKZIP in the root.
function runHost(hostBin, program, args, t, contentOf) {
  const scratch = dos.tempDir('dos-host-');
  try {
    const drive = path.join(scratch, 'c');
    const records = path.join(scratch, 'records');
    fs.mkdirSync(records);
    writeHostTree(drive, t, contentOf);
    const pkzip = path.join(drive, 'PKZIP.EXE');
    fs.copyFileSync(path.join(hostBin, 'pkzip_standin'), pkzip);
    fs.chmodSync(pkzip, 0o755);
    fs.utimesSync(pkzip, dos.utc([1980, 1, 1, 0, 0, 0]), dos.utc([1980, 1, 1, 0, 0, 0]));
    let stdout;
    let exit = 0;
    try {
      stdout = execFileSync(path.join(hostBin, program), args.split(' '), {
        cwd: drive, encoding: 'latin1', maxBuffer: 1 << 26,
        env: { DOSDRIVE: drive, TZ: 'UTC', PKZIP_STANDIN_DIR: records },
      });
    } catch (e) {
      stdout = e.stdout;
      exit = e.status;
    }
    const list = fs.existsSync(path.join(records, 'list')) ? fs.readFileSync(path.join(records, 'list'), 'latin1') : null;
    const stamps = t.files.map((f) => {
      const m = fs.statSync(path.join(drive, ...f.path.split('\\').filter(Boolean))).mtime;
      return { path: f.path, stamp: [m.getUTCFullYear(), m.getUTCMonth() + 1, m.getUTCDate(), m.getUTCHours(), m.getUTCMinutes(), m.getUTCSeconds()] };
    }).filter((x, i) => dos.utc(x.stamp).getTime() !== dos.utc(t.files[i].stamp).getTime());
    return { stdout, exit, list, stamps };
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// The two scenarios, their expectations taken from the host build; without it they
// carry the reason they cannot run. Dates and times are given, so the clock plays no
// part and the host needs no fake one.
function scenarios(hostBin, contentOf, blank) {
  const t = makeTree();
  const runs = [
    { name: 'dos_keepup_realistic_tree', program: 'keepup', args: 'BACKUP /D01/01/05' },
    { name: 'dos_redater_realistic_tree', program: 'redater', args: '*.TXT /G /D06/15/95 /T12:34' },
  ];
  return runs.map((run) => {
    const s = Object.assign(blank(run.name, 'realistic.js', run.program), run, { dirs: t.dirs, files: t.files });
    s.pkzips.push({ path: '\\PKZIP.EXE', exit: 0 });
    if (!fs.existsSync(path.join(hostBin, run.program)) || !fs.existsSync(path.join(hostBin, 'pkzip_standin'))) {
      s.missing = `needs the host build in ${hostBin} (${run.program} and pkzip_standin) to compare with`;
      return s;
    }
    const host = runHost(hostBin, run.program, run.args, t, contentOf);
    s.stdoutText = host.stdout;
    s.exit = host.exit;
    s.stamps = host.stamps;
    if (run.program === 'keepup') s.pkzipList = host.list === null ? null : host.list.split('\r\n').slice(0, -1);
    return s;
  });
}

module.exports = { scenarios, makeTree, writeHostTree };
