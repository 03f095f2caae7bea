#!/usr/bin/env node
// Runs the Khronos glTF validator over every .glb below the given folders; prints one line per
// file and every issue of severity error or warning, and exits 1 when any file has an error.
const fs = require("fs");
const path = require("path");
const validator = require("gltf-validator");

function glbFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? glbFiles(p) : e.name.endsWith(".glb") ? [p] : [];
  }).sort();
}

async function main() {
  const files = process.argv.slice(2).flatMap(glbFiles);
  if (files.length === 0) {
    console.error("validate_models: no .glb files found");
    return 1;
  }
  let failed = 0;
  for (const file of files) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), { uri: file, maxIssues: 50 });
    const { numErrors, numWarnings, messages } = report.issues;
    console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings`);
    for (const m of messages.slice(0, 8)) if (m.severity <= 1) console.log(`  ${m.code} ${m.pointer || ""}: ${m.message}`);
    if (numErrors > 0) failed++;
  }
  console.log(`validate_models: ${files.length} files, ${failed} with errors`);
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => { console.error(e); process.exit(1); });
