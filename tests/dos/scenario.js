// The scenario files (tests/scenarios/FORMAT.md) read into plain objects, as the host
// runner reads them. A malformed line becomes an error of its scenario.
'use strict';
const fs = require('fs');
const path = require('path');

// A value loses its surrounding blanks unless it ends in "|", which shows trailing
// blanks and is not part of the text.
function value(raw) {
  const v = raw.replace(/^[ \t]+/, '');
  return v.endsWith('|') ? v.slice(0, -1) : v.replace(/[ \t]+$/, '');
}

function blockLine(line) {
  return line.endsWith('|') ? line.slice(0, -1) : line;
}

function moment(text) {
  const m = /^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)$/.exec(text);
  return m ? m.slice(1).map(Number) : null;
}

function newScenario(name, source) {
  return {
    name, source, program: '', args: '', env: [], cwd: '\\', clock: [2026, 12, 22, 10, 30, 0],
    dirs: [], files: [], pkzips: [], exit: null, stamps: [], absent: [], contents: [],
    pkzipTail: null, pkzipList: null, pkzipRan: null, only: '', stdout: null, errors: [],
    heap: null, cpu: null, protect: false, stdoutText: null, missing: null, diskFree: null, stdoutRoom: null, fault: null, answer: null, reportAt: null, way: null,
  };
}

// Keys that only the DOS runner knows; they appear only in tests/dos/scenarios.
const dosKeys = {
  heap(s, v) { s.heap = Number(v); return /^\d+$/.test(v) && s.heap % 16 === 0; },
  protected(s, v) { s.protect = true; return v === 'yes'; },
  cpu(s, v) { s.cpu = v; return v === '8086' || v === '286'; },
  'disk-free'(s, v) { s.diskFree = Number(v); return /^\d+$/.test(v); },
  break(s, v) { s.fault = { kind: 'break', words: ['BREAK', v] }; return /^[1-9]\d*$/.test(v); },
  'key-break'(s, v) {
    const m = /^([1-9]\d*) (ON|OFF)$/.exec(v);
    s.fault = { kind: 'key', words: ['SIGNAL', m ? m[1] : ''], state: m ? m[2] : '' };
    return m !== null;
  },
  way(s, v) { s.way = v; return v === 'file' || v === 'console'; },
  dirs(s, v) {
    const m = /^(\\\S*) ([1-9]\d*)$/.exec(v);
    const count = m ? Number(m[2]) : 0;
    const width = String(count).length;
    for (let i = 1; i <= count; ++i) s.dirs.push({ path: m[1] + String(i).padStart(width, '0'), attrs: '' });
    return m !== null && m[1].slice(m[1].lastIndexOf('\\') + 1).length + width <= 8;
  },
  critical(s, v) {
    const w = v.split(/\s+/);
    s.fault = { kind: 'critical', words: ['CRIT', ...w] };
    return w.length === 5 && /^[0-9A-F]{2}$/.test(w[0]) && /^(\d+|F|\*)$/.test(w[1]) &&
      /^[1-9]\d*$/.test(w[2]) && /^\d+$/.test(w[3]) && /^[0-9A-F]{2}$/.test(w[4]);
  },
  answer(s, v) { s.answer = Number(v); return /^[0-3]$/.test(v); },
  'report-at'(s, v) {
    const m = /^(\S+) (\d+)$/.exec(v);
    s.reportAt = m ? { fn: m[1], n: Number(m[2]) } : null;
    return m !== null;
  },
};

function key(s, line, setBlock) {
  const colon = line.indexOf(':');
  if (colon < 0) return false;
  const k = line.slice(0, colon);
  const v = value(line.slice(colon + 1));
  const w = v.split(/\s+/).filter(Boolean);
  const attrsOk = (a) => /^[hsr]+$/.test(a);
  switch (k) {
    case 'program': s.program = v; return v === 'keepup' || v === 'redater';
    case 'args': s.args = v; return true;
    case 'env': s.env.push(v); return v.indexOf('=') > 0;
    case 'cwd': s.cwd = v; return v.startsWith('\\');
    case 'clock': s.clock = moment(v); return s.clock !== null;
    case 'dir':
      s.dirs.push({ path: w[0], attrs: w[1] || '' });
      return w.length >= 1 && w.length <= 2 && w[0].startsWith('\\') && (w.length === 1 || attrsOk(w[1]));
    case 'file': {
      const stamp = moment(`${w[1]} ${w[2]}`);
      s.files.push({ path: w[0], stamp, size: Number(w[3]), attrs: w[4] || '' });
      return (w.length === 4 || w.length === 5) && w[0].startsWith('\\') && stamp !== null &&
        /^\d+$/.test(w[3]) && (w.length === 4 || attrsOk(w[4]));
    }
    // Host permission bits: DOS has no such thing, and the file stays an ordinary one.
    case 'mode': return w.length === 2 && w[0].startsWith('\\') && /^[0-7]{3,4}$/.test(w[1]);
    case 'pkzip': {
      const talks = w.slice(1).filter((x) => x === 'talks').length;
      const rest = w.slice(1).filter((x) => x !== 'talks');
      const exit = rest[0] ? /^exit=(\d+)$/.exec(rest[0]) : ['', '0'];
      s.pkzips.push({ path: w[0], exit: exit ? Number(exit[1]) : 0, talks: talks === 1 });
      return w.length >= 1 && rest.length <= 1 && talks <= 1 && w[0].startsWith('\\') && exit !== null;
    }
    case 'exit': s.exit = Number(v); return /^\d+$/.test(v);
    case 'stamp': {
      const stamp = moment(`${w[1]} ${w[2]}`);
      s.stamps.push({ path: w[0], stamp });
      return w.length === 3 && stamp !== null;
    }
    case 'absent': s.absent.push(w[0]); return w.length === 1 && w[0].startsWith('\\');
    case 'content': {
      const c = { path: w[0], lines: [] };
      s.contents.push(c);
      setBlock(c.lines);
      return w.length === 1 && w[0].startsWith('\\');
    }
    case 'pkzip-tail': s.pkzipTail = v; return true;
    case 'pkzip-list': s.pkzipList = []; setBlock(s.pkzipList); return true;
    case 'pkzip-ran': s.pkzipRan = v; return v === 'none' || v.startsWith('\\');
    case 'only': s.only = v; return v === 'host' || v === 'dos';
    case 'stdout-room':
      s.stdoutRoom = Number(v);
      s.fault = { kind: 'room', words: ['ROOM', '1', v] };
      return /^\d+$/.test(v) && s.stdoutRoom < 65536;
    case 'stdout': s.stdout = []; setBlock(s.stdout); return true;
    default: return dosKeys[k] ? dosKeys[k](s, v) : false;
  }
}

function parse(text, source) {
  const scenarios = [];
  let block = null;
  text.split('\n').forEach((raw, i) => {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    if (block) {
      if (line === '.') block = null;
      else block.push(blockLine(line));
      return;
    }
    if (line.startsWith('===')) {
      scenarios.push(newScenario(value(line.slice(3)), `${source}:${i + 1}`));
      return;
    }
    if (line.trim() === '' || line.startsWith('#') || scenarios.length === 0) return;
    const s = scenarios[scenarios.length - 1];
    if (!key(s, line, (b) => { block = b; })) s.errors.push(`${source}:${i + 1}: bad line: ${line}`);
  });
  if (block && scenarios.length) scenarios[scenarios.length - 1].errors.push(`${source}: block not ended by "."`);
  return scenarios;
}

// Every scenario of every *.scn file in the folders, files in name order.
function load(dirs) {
  const all = [];
  for (const dir of dirs) {
    for (const f of fs.readdirSync(dir).filter((n) => n.endsWith('.scn')).sort()) {
      all.push(...parse(fs.readFileSync(path.join(dir, f), 'latin1'), f));
    }
  }
  return all;
}

module.exports = { load, parse, newScenario };
