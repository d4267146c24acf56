#!/usr/bin/env bash
# Every relative link and picture in README.md and docs/*.md leads to a file that exists and,
# with a #part, to a heading of that file (as GitHub names a heading's anchor). First over a
# stand-in folder with one good link and each kind of broken one, so the check is seen to fail.
# Usage: docs_links.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
src=$1 work=$2

# The anchors of a Markdown file's headings, one a line: lower case, punctuation dropped, blanks
# as hyphens. Lines inside fenced code are not headings.
anchors() {
  awk '/^```/ { code = !code; next } !code && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

# Checks the files given (paths relative to the folder ROOT); prints each broken link.
check() {
  local root=$1 broken=0 file link path part target; shift
  for file in "$@"; do
    while IFS= read -r link; do
      link=${link#](}
      link=${link%)}
      case $link in http://* | https://* | mailto:*) continue ;; esac
      path=${link%%#*}
      part=
      [ "$path" != "$link" ] && part=${link#*#}
      if [ -z "$path" ]; then
        target=$root/$file
      else
        target=$(dirname "$root/$file")/$path
      fi
      if [ ! -e "$target" ]; then
        echo "$file: $link: no such file"
        broken=$((broken + 1))
      elif [ -n "$part" ] && ! anchors "$target" | grep -qxF -- "$part"; then
        echo "$file: $link: no heading with that anchor"
        broken=$((broken + 1))
      fi
    done < <(grep -o '\](\([^)]*\))' "$root/$file")
  done
  return $((broken > 0))
}

rm -rf "$work"
mkdir -p "$work/docs"
cat >"$work/README.md" <<'EOF'
# Stand-in
![a picture](docs/shot.png) [good](docs/page.md#keys-of-ones-own) [site](https://example.org/x)
[gone](docs/missing.md) [no heading](docs/page.md#nowhere) [here](#stand-in)
EOF
printf '# Page\n\n## Keys of one'"'"'s own\n\n```\n# not a heading\n```\n[back](../README.md#not-a-heading)\n' >"$work/docs/page.md"
touch "$work/docs/shot.png"
got=$(check "$work" README.md docs/page.md)
want="README.md: docs/missing.md: no such file
README.md: docs/page.md#nowhere: no heading with that anchor
docs/page.md: ../README.md#not-a-heading: no heading with that anchor"
if [ "$got" != "$want" ]; then
  echo "FAIL: over the stand-in folder the check found"
  echo "$got"
  echo "instead of"
  echo "$want"
  exit 1
fi

cd "$src" || exit 1
if ! check "$src" README.md docs/*.md; then
  echo "FAIL: broken links above"
  exit 1
fi
echo "PASS: every relative link in README.md and docs/ leads to its file and heading"
