#!/bin/sh
# Exports the PBR examples as .gltf and .glb on the plane and the sphere with KILN and runs the
# Khronos glTF validator over them: no error and no warning may remain. The validator comes from
# this folder's locked npm packages, installed when they are missing or older than the lock.
set -eu
kiln=$1
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$here/node_modules/.package-lock.json" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for graph in examples/rusty-metal.kiln examples/showcase.kiln; do
  for mesh in plane sphere; do
    "$kiln" export "$graph" --gltf --mesh "$mesh" -o "$out/$mesh" >/dev/null
    "$kiln" export "$graph" --glb --mesh "$mesh" -o "$out/$mesh" >/dev/null
  done
done
node "$here/validate.mjs" "$out"/*/*.gltf "$out"/*/*.glb
