#!/usr/bin/env bash
# Tries the pre-commit hooks of .pre-commit-hooks.yaml as a team would use them: a temporary
# repository with a settings file and its units, whose .pre-commit-config.yaml names this
# repository at its HEAD commit; runs Debian's pre-commit and checks what each hook reports and
# changes. Needs pre-commit (Debian package pre-commit) and a built quillmark-cli.
# Usage: scripts/try-hooks.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$root/build}" && pwd)
export PATH="$build_dir/bin:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PRE_COMMIT_HOME="$work/cache"
fail() { echo "try-hooks: $*" >&2; exit 1; }

repo="$work/repo"
mkdir "$repo" && cd "$repo"
git init -q -b main
git config user.email hooks@example.org && git config user.name hooks
printf '[quillmark]\ncompany = Acme Ltd\n' > .quillmark.ini
block() { printf '//****\r\n//\r\n// Proj\r\n//\r\n// Copyright (c) %s %s\r\n//\r\n// 1/1/2020 first\r\nunit %s;\r\nend.\r\n' "$@"; }
block 2019 "Acme Ltd" A > good.pas
block 2019 Other B > other.pas
block "$(date +%Y)" "Acme Ltd" C > current.pp
cat > .pre-commit-config.yaml <<YAML
repos:
  - repo: $root
    rev: $(git -C "$root" rev-parse HEAD)
    hooks:
      - id: quillmark-check
      - id: quillmark-extend-year
YAML
git add -A

# check: one finding (the other company), exit 1 from the hook.
if pre-commit run quillmark-check --all-files > "$work/check.out" 2>&1; then
    fail "quillmark-check passed a unit of another company"
fi
grep -q '^other.pas:5: the company is "Other", not "Acme Ltd"' "$work/check.out" ||
    fail "quillmark-check did not name other.pas: $(cat "$work/check.out")"
echo "quillmark-check: failed as it should, naming other.pas"

# extend-year: changes the two units of 2019, fails once; passes on the second run.
if pre-commit run quillmark-extend-year --all-files > "$work/year.out" 2>&1; then
    fail "quillmark-extend-year changed nothing"
fi
grep -q "files were modified by this hook" "$work/year.out" || fail "$(cat "$work/year.out")"
[ "$(git diff --name-only | sort | tr '\n' ' ')" = "good.pas other.pas " ] ||
    fail "extend-year changed: $(git diff --name-only)"
grep -q "Copyright (c) 2019-$(date +%Y) Acme Ltd" good.pas || fail "good.pas: $(cat good.pas)"
git add -A
pre-commit run quillmark-extend-year --all-files > "$work/year2.out" 2>&1 ||
    fail "the second run of quillmark-extend-year failed: $(cat "$work/year2.out")"
echo "quillmark-extend-year: changed good.pas and other.pas once, then passed"

# extend-year on a new unit without a block: names it and leaves it as it is.
printf 'unit N;\r\nend.\r\n' > new.pas
git add new.pas
if pre-commit run quillmark-extend-year --all-files > "$work/year3.out" 2>&1; then
    fail "quillmark-extend-year passed a unit without a block"
fi
grep -q "^new.pas:1: no Copyright/ID block, so no year to extend" "$work/year3.out" ||
    fail "quillmark-extend-year did not name new.pas: $(cat "$work/year3.out")"
[ "$(git diff --name-only)" = "" ] || fail "extend-year changed: $(git diff --name-only)"
echo "quillmark-extend-year: named new.pas, which has no block, and left it as it is"

# The local form of docs/ci.md, offline, and one summary a hook however many units are staged.
for index in 1 2 3 4 5 6 7 8; do block "$(date +%Y)" "Acme Ltd" "U$index" > "u$index.pas"; done
cat > .pre-commit-config.yaml <<'YAML'
repos:
  - repo: local
    hooks:
      - id: quillmark-check
        name: Copyright/ID blocks in order
        entry: quillmark-cli check
        language: system
        files: (?i)\.(pas|pp)$
        require_serial: true
      - id: quillmark-extend-year
        name: Copyright years extended to this year
        entry: quillmark-cli set --extend-year
        language: system
        files: (?i)\.(pas|pp)$
        require_serial: true
YAML
git rm -q --cached new.pas && rm new.pas
git add -A
# other.pas is still of another company: the hook fails, with one summary for all 11 units.
if pre-commit run quillmark-check --all-files > "$work/local.out" 2>&1; then
    fail "the local quillmark-check passed other.pas: $(cat "$work/local.out")"
fi
[ "$(grep -c ' units: ' "$work/local.out")" = 1 ] ||
    fail "the local quillmark-check printed its summary more than once: $(cat "$work/local.out")"
grep -q '^11 units: 10 in order, 1 with findings$' "$work/local.out" ||
    fail "the local quillmark-check: $(cat "$work/local.out")"
echo "quillmark-check as a local hook: 11 units in one run, one summary"
