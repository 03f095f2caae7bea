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

/// The message the first server that failed left in runDir ("<server id>.error"), or null.
function failure(runDir) {
  let files = [];
  try { files = fs.readdirSync(runDir).filter((f) => f.endsWith('.error')).sort(); } catch (_) { return null; }
  return files.length ? fs.readFileSync(path.join(runDir, files[0]), 'utf8').trim() : null;
}

/// Stops the processes of runDir's pid files and of master.pid.start (the master as started):
/// a SIGTERM to the master, which stops the others; whatever does not follow gets a SIGTERM of
/// its own, then a SIGKILL. Resolves how many were running.
/// [{id, pid}] of the recorded processes that still run, the master while it starts included,
/// kept only when `keep(pid)` holds.
function runningProcesses(runDir, keep = () => true) {
  const procs = runPids(runDir);
  const start = path.join(runDir, 'master.pid.start');
  if (fs.existsSync(start)) procs.push({ id: 'master(start)', pid: Number(fs.readFileSync(start, 'utf8')) });
  return procs.filter((e) => alive(e.pid) && keep(e.pid));
}

/// Stops the recorded processes `keep` admits: the master's stop first, then SIGTERM and SIGKILL
/// for what did not follow. Resolves to how many there were.
async function stopAll(runDir, keep) {
  const running = runningProcesses(runDir, keep);
  if (!running.length) return 0;
  const master = running.find((e) => e.id.startsWith('master'));
  try { process.kill((master || running[0]).pid, 'SIGTERM'); } catch (_) { /* gone */ }
  const pids = running.map((e) => e.pid);
  for (const [sig, ms] of [[null, 10000], ['SIGTERM', 3000], ['SIGKILL', 3000]]) {
    if (sig) for (const pid of pids.filter(alive)) try { process.kill(pid, sig); } catch (_) { /* gone */ }
    if (await whenGone(pids, ms)) break;
  }
  return running.length;
}

module.exports = { runPids, alive, whenGone, failure, runningProcesses, stopAll };
