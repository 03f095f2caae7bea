'use strict';
// The run folder of a data folder: every server process writes "<server id>.pid" when it starts
// and "<server id>.ready" once started, and removes both when it exits. scripts/server and the
// master's stop read it to know which processes are still there.
const fs = require('fs');
const path = require('path');

/// [{id, pid}] of every pid file in runDir; empty when there is none or no folder.
function runPids(runDir) {
  let files = [];
  try { files = fs.readdirSync(runDir).filter((f) => f.endsWith('.pid')); } catch (_) { return []; }
  const out = [];
  for (const f of files) {
    let pid;
    try { pid = Number(fs.readFileSync(path.join(runDir, f), 'utf8')); } catch (_) { continue; } // removed meanwhile
    if (Number.isInteger(pid) && pid > 0) out.push({ id: f.slice(0, -4), pid });
  }
  return out;
}

/// Whether a process of that id runs (one of another user counts as running). A process that
/// has exited but waits to be reaped (the master's parent may be slow to) does not.
function alive(pid) {
  try { process.kill(pid, 0); } catch (e) { if (e.code !== 'EPERM') return false; }
  try { return !/^\d+ \(.*\) Z/s.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8')); } catch (_) { return true; }
}

/// Resolves true once none of the pids runs, false when timeoutMs pass first (checked every 20 ms).
function whenGone(pids, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  return new Promise((resolve) => {
    const check = () => {
      if (!pids.some(alive)) return resolve(true);
      if (Date.now() >= deadline) return resolve(false);
      setTimeout(check, 20);
    };
    check();
  });
}

module.exports = { runPids, alive, whenGone };
