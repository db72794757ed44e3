#!/usr/bin/env bash
# Fails when a file under src/ includes from a folder above its own, or when a source file is
# named in none, or in both, of the two library lists of src/CMakeLists.txt. The folders in
# order, each including only from itself and those before it: core, models, services,
# exchange, utils, widgets, screens, app; main.cpp may include any.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - <<'PY'
import pathlib, re, sys

order = ["core", "models", "services", "exchange", "utils", "widgets", "screens", "app"]
rank = {name: at for at, name in enumerate(order)}
src = pathlib.Path("src")
faults = []
files = sorted(p for p in src.rglob("*") if p.suffix in (".cpp", ".h"))
include = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')
for path in files:
    inside = path.relative_to(src)
    if len(inside.parts) == 1:
        if inside.name != "main.cpp":
            faults.append(f"{path}: a source outside the folders")
        continue
    own = inside.parts[0]
    if own not in rank:
        faults.append(f"{path}: folder {own} is not in the order")
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        found = include.match(line)
        if found and found.group(1) in rank and rank[found.group(1)] > rank[own]:
            faults.append(f"{path}:{number}: {own}/ includes from {found.group(1)}/")

lists = (src / "CMakeLists.txt").read_text(encoding="utf-8")
named = re.findall(r"^\s+([a-z0-9_/]+\.(?:cpp|h))\)?\s*$", lists, re.MULTILINE)
for path in files:
    inside = str(path.relative_to(src))
    if inside != "main.cpp" and named.count(inside) != 1:
        faults.append(f"{path}: named {named.count(inside)} times in src/CMakeLists.txt, once wanted")
for name in set(named) - {str(p.relative_to(src)) for p in files}:
    faults.append(f"src/CMakeLists.txt: {name} does not exist")

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print(f"include check: {len(files)} files in order")
PY
