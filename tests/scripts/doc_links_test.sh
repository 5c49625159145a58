#!/usr/bin/env bash
# The Markdown pages link where they say: each relative link and picture of
# every page names a file that is there, and its #part names a heading of
# that page as GitHub makes it (lower case, no punctuation but "-" and "_",
# a "-" for each blank). And README.md, kept short, leads to the pages that
# hold the rest: the suite's and the benchmarks'.
# Usage: doc_links_test.sh SOURCE_DIR
. "$(dirname "$0")/frame.sh"
cd "$src" || exit 1

# Page $1 outside its fenced code blocks.
prose() { awk '/^```/ { code = !code; next } !code' "$1"; }
# The #parts that page $1's headings make.
anchors() { prose "$1" | sed -n 's/^#\{1,6\} \{1,\}//p' | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9_ -]//g; s/ /-/g'; }
# The targets of page $1's links and pictures, one a line; none on the web.
links() { prose "$1" | grep -o '](\([^)]*\))' | sed 's/^](//; s/)$//' | grep -vE '^[a-z]+:'; }

pages=$(find . \( -name .git -o -name .cache -o -name node_modules -o -type d -name 'build*' \) -prune -o -name '*.md' -print | sort)
[ -n "$pages" ] || bad "no Markdown page found"
for page in $pages; do
  while read -r link; do
    [ -n "$link" ] || continue
    path=${link%%#*}
    target=$page
    [ -n "$path" ] && target=$(dirname "$page")/$path
    if [ ! -e "$target" ]; then
      bad "$page: $link: no file $target"
    elif [ "$link" != "${link#*#}" ] && ! anchors "$target" | grep -qxF -- "${link#*#}"; then
      bad "$page: $link: no heading #${link#*#} in $target"
    fi
  done < <(links "$page")
done
for page in tests/README.md bench/README.md; do
  links README.md | grep -qxF "$page" || bad "README.md does not link to $page"
done
exit $fail
