#!/usr/bin/env bash
# Data in which no levelset holds a level has no game to start: the start-up shows an error box
# that says so, and once its OK is clicked the program ends with a failure status, without
# writing a settings file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

# The level files go, and with them their lines of the installation's file list (which would
# otherwise stop the start-up first); its first line is the count of the names.
find DATAS/LEVELS -name '*.LVL' -delete
mapfile -t kept < <(decipher DATAS/FILELIST.TXT FILELIST.TXT | tr -d '\r' | tail -n +2 | grep -v '\.LVL$')
encipher DATAS/FILELIST.TXT FILELIST.TXT "${#kept[@]}" "${kept[@]}"
./skelvane >game.log 2>&1 &
game=$!
read_error_box
grep -qi "levelset" box.txt || fail "the box does not say what failed: $text"
answer_error_box "$game"
grep -q 'No levelset in the folder LEVELS holds a level' game.log || fail "standard error does not say why"
echo "PASS"
