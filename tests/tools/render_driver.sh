#!/bin/sh
# The driver writes the page to standard output, and fails when the page
# cannot be written there.
set -u
render=$1
note=$(mktemp)
trap 'rm -f "$note"' EXIT
printf '# Title\n\nSome text.\n' >"$note"

page=$("$render" "$note") || { echo "rendering a note failed"; exit 1; }
case $page in
*'<h1 id="title">Title</h1>'*) ;;
*) echo "unexpected page: $page"; exit 1 ;;
esac

if "$render" "$note" >/dev/full 2>/dev/null; then
    echo "a page written to a full device was reported as written"
    exit 1
fi
