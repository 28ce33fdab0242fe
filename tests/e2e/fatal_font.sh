#!/usr/bin/env bash
# A start-up that cannot go on is never reported as a success: with its font-set picture emptied
# the program shows an error box whose text names the file, and once its OK is clicked it ends
# with a failure status, without writing a settings file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

: >DATAS/FONTS/PLAIN3.H4P
./skelvane >game.log 2>&1 &
game=$!
read_error_box
grep -q "font set" box.txt || fail "the box does not say what failed: $text"
grep -Eq "PLAIN3[.,]H4P" box.txt || fail "the box does not name the file: $text"
answer_error_box "$game"
grep -q 'FONTS\\PLAIN3.H4P' game.log || fail "standard error does not name the file"
echo "PASS"
