#!/usr/bin/env bash
# test-deb.sh: the Debian package end to end, for CI (needs root; changes the machine).
# Builds the .deb with the "package" preset, runs lintian on it (errors fail), installs it
# with apt-get, checks the setgid executable and the shared score folder, then lets two
# new normal users play one game each at the same time, each on its own Xvfb, until both
# horses have fallen (no answers are given), and checks that both rows land in the one
# shared table. Then `apt-get remove` must keep the scores and `apt-get purge` drop them.
# Prints how long the games and the whole run took (about 60 s per game and 2.5 min in all
# once built: nobody answers, so the horses fall soon).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "test-deb.sh: needs root (it installs the package and adds users)" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}' quorbel 2>/dev/null | grep -q installed; then
    echo "test-deb.sh: quorbel is already installed here; not touching it" >&2
    exit 1
fi

program=/usr/lib/games/quorbel/quorbel
score_dir=/var/games/Quorbel/score
db=$score_dir/scores.db
game_timeout=${QUORBEL_GAME_TIMEOUT:-600}
players=(quorbel-anna quorbel-bert)
names=(Anna Bert)
work=$(mktemp -d /tmp/quorbel-deb-test.XXXXXX)
chmod 0755 "$work"
pids=()
run_start=$(date +%s)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
check_stat() { # path expected "owner:group mode"
    local got
    got=$(stat -c '%U:%G %a' "$1")
    [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
    echo "ok: $1 $got"
}
cleanup() {
    local pid user
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for user in "${players[@]}"; do
        if id "$user" >/dev/null 2>&1; then userdel -r "$user" 2>/dev/null || true; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# --- build and lint ---------------------------------------------------------------------
cmake --preset package
cmake --build --preset package
rm -f build/package/quorbel_*.deb
cpack --preset package
deb=$(ls "$PWD"/build/package/quorbel_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb"
if command -v lintian >/dev/null; then
    lintian --fail-on error --display-info "$deb" | tee "$work/lintian.txt"
else
    fail "lintian is not installed (tools/setup-deps.sh installs it)"
fi

# --- install ----------------------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb"
check_stat "$program" "root:games 2755"
check_stat "$score_dir" "root:games 2775"
check_stat "$db" "root:games 664"
check_stat /usr/games/quorbel "root:root 755"
[ "$(readlink -f /usr/share/games/quorbel/fonts/FreeSans.ttf)" = \
  /usr/share/fonts/truetype/freefont/FreeSans.ttf ] || fail "font link does not reach FreeSans"

# --- two players, one game each, at the same time ---------------------------------------
start_display() { # sets display to the one Xvfb picked (no $(...): Xvfb would hold it open)
    local fifo=$work/displayfd.$1 number
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    pids+=($!)
    read -r number <"$fifo"
    display=:$number
    DISPLAY=$display evilwm >/dev/null 2>&1 &
    pids+=($!)
}
key_to_game() { # display key...
    local display=$1 window
    shift
    window=$(DISPLAY=$display timeout 30 xdotool search --sync --name '^Quorbel$' | head -n1)
    [ -n "$window" ] || fail "no Quorbel window on $display"
    DISPLAY=$display xdotool windowactivate --sync "$window" windowfocus --sync "$window" >/dev/null 2>&1 || true
    DISPLAY=$display xdotool key --delay 150 "$@"
}
rows_named() {
    sqlite3 "$db" "select count(*) from scores where name = '$1';" 2>/dev/null || echo 0
}

displays=()
game_pids=()
for i in "${!players[@]}"; do
    useradd -m -s /bin/sh "${players[$i]}"
    start_display "$i"
    displays[$i]=$display
    # A login shell, so the PATH (with /usr/games) is the user's own.
    runuser -l "${players[$i]}" -c "DISPLAY=${displays[$i]} SDL_AUDIODRIVER=dummy exec quorbel" \
        >"$work/out.$i" 2>"$work/err.$i" &
    game_pids[$i]=$!
done
game_start=$(date +%s)
for i in "${!players[@]}"; do
    DISPLAY=${displays[$i]} timeout 30 xdotool search --sync --name '^Quorbel$' >/dev/null ||
        fail "no window for ${players[$i]}"
    sleep 1
    # The name is typed on the start page (text input), then F5 starts the game.
    window=$(DISPLAY=${displays[$i]} xdotool search --name '^Quorbel$' | head -n1)
    DISPLAY=${displays[$i]} xdotool windowactivate --sync "$window" windowfocus --sync "$window" >/dev/null 2>&1 || true
    DISPLAY=${displays[$i]} xdotool type --delay 150 "${names[$i]}"
    key_to_game "${displays[$i]}" F5
done

# Nobody answers: the apples reach the horses until both have fallen and the game stores
# its row. Wait for both rows.
ended=()
while :; do
    now=$(date +%s)
    all=1
    for i in "${!players[@]}"; do
        if [ -z "${ended[$i]:-}" ]; then
            if [ "$(rows_named "${names[$i]}")" = 1 ]; then
                ended[$i]=$((now - game_start))
                echo "game of ${players[$i]} over after ${ended[$i]} s"
            else
                all=0
                # A game that cannot write the table says so at once; no need to wait.
                if grep -q Datenbankfehler "$work/err.$i"; then
                    fail "database error for ${players[$i]}: $(cat "$work/err.$i")"
                fi
                kill -0 "${game_pids[$i]}" 2>/dev/null ||
                    fail "the game of ${players[$i]} ended early: $(cat "$work/err.$i")"
            fi
        fi
    done
    [ "$all" = 1 ] && break
    [ $((now - game_start)) -lt "$game_timeout" ] || fail "no game over within $game_timeout s"
    sleep 2
done

for i in "${!players[@]}"; do
    key_to_game "${displays[$i]}" Escape
    rc=0
    wait "${game_pids[$i]}" || rc=$?
    [ "$rc" = 0 ] || fail "the game of ${players[$i]} ended with $rc: $(cat "$work/err.$i")"
    if grep -q Fehler "$work/err.$i"; then fail "errors from ${players[$i]}: $(cat "$work/err.$i")"; fi
done
echo "both games stored and ended with exit code 0"
sqlite3 "$db" "select name, score from scores;"
# The database keeps its group and mode; no journal is left behind.
check_stat "$db" "root:games 664"
[ "$(ls -A "$score_dir")" = scores.db ] || fail "left in $score_dir: $(ls -A "$score_dir")"

# --- remove keeps the scores, purge drops them -------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q quorbel
[ ! -e /usr/games/quorbel ] && [ ! -e "$program" ] || fail "files left after remove"
if dpkg-statoverride --list "$program" >/dev/null; then fail "statoverride left after remove"; fi
[ "$(sqlite3 "$db" 'select count(*) from scores;')" = 2 ] || fail "scores lost on remove"
echo "ok: remove kept $db"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q quorbel
[ ! -e /var/games/Quorbel ] || fail "/var/games/Quorbel left after purge"
[ -d /var/games ] || fail "purge removed /var/games itself"
echo "ok: purge removed /var/games/Quorbel"

echo "test-deb.sh: passed; games took ${ended[0]} s and ${ended[1]} s, whole run $(($(date +%s) - run_start)) s"
