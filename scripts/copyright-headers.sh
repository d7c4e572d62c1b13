#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
#
# Puts the copyright line and the licence's SPDX identifier at the top of every
# source file of the checkout that lacks them (after a #! line), in the file's own
# comment style; files that have them are left alone. Data (the sample product,
# the documentation, the packaging texts) carries none.
#   scripts/copyright-headers.sh           add the lines where they are missing
#   scripts/copyright-headers.sh --check   only name the files that lack them (status 1)
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: scripts/copyright-headers.sh [--check]" >&2; exit 2 ;;
esac
owner="2026 The VEXO installer team"

# The comment's opening and closing for a source file, or nothing for data.
style() {
  case "$1" in
    samples/product/*) ;;
    *.cpp|*.h|*.S) echo "// |" ;;
    *.ld) echo "/* | */" ;;
    *.sh|*.awk|*.cmake|*CMakeLists.txt|.ci/*) echo "# |" ;;
  esac
}

missing=0
while IFS= read -r file; do
  comment=$(style "$file")
  [ -n "$comment" ] || continue
  head -n 5 "$file" | grep -q "SPDX-License-Identifier" && continue
  missing=1
  if $check; then
    echo "$file"
    continue
  fi
  open=${comment%%|*} close=${comment#*|}
  header="${open}SPDX-FileCopyrightText: ${owner}${close}
${open}SPDX-License-Identifier: MIT${close}"
  {
    if head -n 1 "$file" | grep -q '^#!'; then
      head -n 1 "$file"
      echo "$header"
      tail -n +2 "$file"
    else
      echo "$header"
      cat "$file"
    fi
  } > "$file.tmp"
  chmod --reference="$file" "$file.tmp"
  mv "$file.tmp" "$file"
done < <(git ls-files)
if $check && [ "$missing" = 1 ]; then exit 1; fi
exit 0
