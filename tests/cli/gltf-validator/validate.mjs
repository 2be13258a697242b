// Validates glTF files with the Khronos validator and prints one JSON line a file:
// {"file", "errors", "warnings", "messages": [{"code", "severity", "pointer", "message"}]}.
// Exits 1 when a file has an error or a warning.
import { readFile } from "node:fs/promises";
import path from "node:path";
import validator from "gltf-validator";

let failed = false;
for (const file of process.argv.slice(2)) {
  const data = new Uint8Array(await readFile(file));
  const report = await validator.validateBytes(data, {
    uri: path.basename(file),
    externalResourceFunction: async (uri) =>
      new Uint8Array(await readFile(path.join(path.dirname(file), decodeURIComponent(uri)))),
  });
  const messages = report.issues.messages.map(({ code, severity, pointer, message }) => ({
    code, severity, pointer, message,
  }));
  const { numErrors: errors, numWarnings: warnings } = report.issues;
  console.log(JSON.stringify({ file, errors, warnings, messages }));
  failed ||= errors > 0 || warnings > 0;
}
process.exit(failed ? 1 : 0);
