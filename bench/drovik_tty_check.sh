#!/bin/sh
# Shows Drovik's busy bar in a real terminal (a detached tmux session on a
# private server) and its absence when the output is redirected; then
# interrupts a run with Ctrl+C and checks that colours and cursor come back
# and the old drawing stays.
#   sh bench/drovik_tty_check.sh        (Drovik from build/bin; needs tmux)
set -e
cd "$(dirname "$0")/.."
DROVIK="$PWD/build/bin/Drovik"
W=$(mktemp -d)
SOCK="drovik_tty_$$"
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$W"' EXIT
awk 'BEGIN { print "id,name,x,y"; for (i = 1; i <= 400000; i++) printf "%d,pt%d,%.6f,%.6f\n", i, i, (i % 1000) * 0.01, int(i / 1000) * 0.01 }' > "$W/p.csv"
ogr2ogr -f "ESRI Shapefile" "$W/p.shp" "$W/p.csv" -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -sql "SELECT id, name FROM p"

pane() { tmux -L "$SOCK" capture-pane -p -e -t bar | grep -v '^$' | cat -v; }
fail() { echo "FAIL: $1"; exit 1; }

tmux -L "$SOCK" new-session -d -s bar -x 100 -y 20 "cd '$W' && '$DROVIK' p.shp; echo EXIT=\$?; sleep 60"
sleep 0.5
echo "--- while converting (cursor visible: $(tmux -L "$SOCK" display -p -t bar '#{cursor_flag}'))"
pane | tail -2
pane | grep -q '\[93mM-BM-;' || fail "no busy bar with its yellow runner"
for i in $(seq 1 100); do pane | grep -q 'EXIT=' && break; sleep 0.1; done
echo "--- at the end (cursor visible: $(tmux -L "$SOCK" display -p -t bar '#{cursor_flag}'))"
pane | tail -3
pane | grep -q 'Done' || fail "no Done"
pane | grep -q '\[39mEXIT=0' || fail "colours not restored"
tmux -L "$SOCK" kill-session -t bar

echo "old" > "$W/p.dxf"
tmux -L "$SOCK" new-session -d -s bar -x 100 -y 20 "cd '$W' && '$DROVIK' -o p.shp; echo EXIT=\$?; sleep 60"
sleep 0.4
tmux -L "$SOCK" send-keys -t bar C-c
sleep 0.5
echo "--- after Ctrl+C (cursor visible: $(tmux -L "$SOCK" display -p -t bar '#{cursor_flag}'))"
pane | tail -2
pane | grep -q 'EXIT=130' || fail "interrupt not reported"
[ "$(tmux -L "$SOCK" display -p -t bar '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
[ "$(cat "$W/p.dxf")" = old ] || fail "old drawing lost"
[ ! -e "$W/p.dxf~tmp" ] || fail "temporary file left"

rm -f "$W/p.dxf"
echo "--- redirected"
(cd "$W" && "$DROVIK" p.shp | cat -v | tail -2)
(cd "$W" && rm -f p.dxf && "$DROVIK" p.shp | grep -q '\^\[') && fail "escapes in redirected output"
echo "OK"
