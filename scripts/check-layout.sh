#!/usr/bin/env bash
# Checks that includes run one way through the layers:
#   common -> model -> alphas, integration, pdf, mssm -> kernel -> run, xs -> python
# Every #include "<folder>/..." of a source in a layer must name its own layer
# or one of the layers listed for it below. Exit status 1 lists each include
# that runs upward or sideways. The build enforces the same rule through each
# library's include path; this check also covers headers no library compiles.
# Usage: scripts/check-layout.sh
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [common]=""
  [model]="common"
  [alphas]="common model"
  [integration]="common model"
  [pdf]="common model"
  [mssm]="common model alphas"
  [kernel]="common model alphas integration pdf mssm"
  [run]="common model alphas integration pdf mssm kernel"
  [xs]="common model alphas integration pdf mssm kernel run"
  [python]="common model alphas integration pdf mssm kernel run xs"
)

status=0
for layer in "${!allowed[@]}"; do
  [[ -d "$layer" ]] || continue
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    target="$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"${rest#*:}")"
    [[ "$target" == "$layer" ]] && continue
    # Only project folders are layers; other quoted includes are not checked.
    [[ -n "${allowed[$target]+x}" ]] || continue
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "check-layout: $file:$line: $layer/ includes $target/ (allowed: ${allowed[$layer]:-nothing})"
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include\s+"[^/"]+/' "$layer" --include='*.hpp' --include='*.cpp' --include='*.h' || true)
done
if [[ $status -eq 0 ]]; then echo "check-layout: every include runs down the layers"; fi
exit $status
