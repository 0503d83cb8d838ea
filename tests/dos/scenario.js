// The scenario files (tests/scenarios/FORMAT.md) through the one scenario engine of
// every target (tests/e2e/scenario.cpp): its host tool scenario_json, which the DOS
// build makes beside the DOS tools, hands them over as JSON with their standard output
// expanded. The keys that only this runner knows (tests/dos/scenarios) come through as
// they stand and are read here; a malformed one becomes an error of its scenario.
'use strict';
const path = require('path');
const { execFileSync } = require('child_process');

// The engine built with the DOS executables in BUILD-DOS/bin.
function toolIn(bin) {
  return path.join(bin, '..', 'tests', 'dos', 'scenario_json');
}

const dosKeys = {
  heap(s, v) { s.heap = Number(v); return /^\d+$/.test(v) && s.heap % 16 === 0; },
  protected(s, v) { s.protect = true; return v === 'yes'; },
  cpu(s, v) { s.cpu = v; return v === '8086' || v === '286'; },
  'disk-free'(s, v) { s.diskFree = Number(v); return /^\d+$/.test(v); },
  break(s, v) { s.fault = { kind: 'break', words: ['BREAK', v] }; return /^[1-9]\d*$/.test(v); },
  'break-write'(s, v) {
    const m = /^([1-9]\d*) (\d+)$/.exec(v);
    s.fault = { kind: 'break', words: ['WBREAK', ...(m ? [m[1], m[2]] : [])] };
    return m !== null;
  },
  'key-break'(s, v) {
    const m = /^([1-9]\d*) (ON|OFF)$/.exec(v);
    s.fault = { kind: 'key', words: ['SIGNAL', m ? m[1] : ''], state: m ? m[2] : '' };
    return m !== null;
  },
  way(s, v) { s.way = v; return ['file', 'console', 'screen'].includes(v); },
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

function withDosKeys(all) {
  for (const s of all) {
    Object.assign(s, {
      heap: null, cpu: null, protect: false, stdoutText: null, missing: null, diskFree: null,
      fault: null, answer: null, reportAt: null, way: null,
    });
    // A shared key, which the runner hands on as a fault of its own.
    if (s.stdoutRoom !== null) {
      s.fault = { kind: 'room', words: ['ROOM', '1', String(s.stdoutRoom)] };
      if (s.stdoutRoom >= 65536) s.errors.push(`${s.source}: stdout-room: the runner holds less than 65536`);
    }
    for (const [k, v] of Object.entries(s.extra)) {
      if (!dosKeys[k](s, v)) s.errors.push(`${s.source}: bad line: ${k}: ${v}`);
    }
  }
  return all;
}

function run(tool, args, input) {
  const extra = ['--extra', Object.keys(dosKeys).join(',')];
  const json = execFileSync(tool, [...extra, ...args], { input, encoding: 'latin1', maxBuffer: 1 << 26 });
  return withDosKeys(JSON.parse(json));
}

// Every scenario of every *.scn file in the folders, files in name order.
function load(dirs, tool) { return run(tool, dirs); }

// The scenarios of one text; source names it in messages.
function parse(text, source, tool) { return run(tool, ['-', source], Buffer.from(text, 'latin1')); }

// A scenario of program made here rather than read (realistic.js), empty as the engine
// makes one.
function newScenario(name, source, program, tool) {
  return parse(`=== ${name}\nprogram: ${program}\n`, source, tool)[0];
}

module.exports = { load, parse, toolIn, newScenario };
