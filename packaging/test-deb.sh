#!/usr/bin/env bash
# test-deb.sh: the Debian package end to end, for CI (needs root; changes the machine).
# Builds the .deb with the "package" preset, runs lintian on it (errors fail), installs it
# with apt-get, checks the setgid executable and the shared score folder. Then:
# - a normal user starts the game with SDL_OPENGL_LIBRARY, SDL_VIDEO_EGL_DRIVER or
#   SDL_DYNAMIC_API pointing at a probe library of the test (test-group-probe.c): by the
#   time SDL loads it, the game must have given up the games group (real, effective and
#   saved group IDs all the user's own), so the probe cannot open scores.db for writing,
#   nor can the user;
# - two new normal users play one game each at the same time, each on its own Xvfb, until
#   both horses have fallen (no answers are given): both rows land in the one table;
# - a game is killed with SIGKILL in the middle of its write (strace, attached by root,
#   sends the signal when the game's second write to the log begins); a game after it
#   still lands and SQLite's integrity check says ok.
# Then `apt-get remove` must keep the scores and `apt-get purge` drop them. Prints how
# long the games and the whole run took (about 60 s per game and 4.5 min in all once
# built: nobody answers, so the horses fall soon). The database is only ever read here
# with `sqlite3 -readonly`: a read-write sqlite3 would delete the kept log and index.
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
all_users=("${players[@]}" quorbel-cleo)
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
    for user in "${all_users[@]}"; do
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
check_stat "$db-wal" "root:games 664"
check_stat "$db-shm" "root:games 664"
check_stat /usr/games/quorbel "root:root 755"
[ "$(readlink -f /usr/share/games/quorbel/fonts/FreeSans.ttf)" = \
  /usr/share/fonts/truetype/freefont/FreeSans.ttf ] || fail "font link does not reach FreeSans"

# --- displays and games ----------------------------------------------------------------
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
    sqlite3 -readonly "$db" "select count(*) from scores where name = '$1';" 2>/dev/null || echo 0
}
# The score folder holds exactly the database, its log and its index, all the installer's.
check_score_files() {
    [ "$(ls -A "$score_dir" | tr '\n' ' ')" = "scores.db scores.db-shm scores.db-wal " ] ||
        fail "in $score_dir: $(ls -A "$score_dir")"
    local file
    for file in "$db" "$db-wal" "$db-shm"; do check_stat "$file" "root:games 664"; done
}
# Starts the installed game as user on display (the name typed and F5 pressed when one is
# given), with extra environment assignments; sets game_pid.
start_game() { # user display name [environment...]
    local user=$1 display=$2 name=$3
    shift 3
    runuser -l "$user" -c "DISPLAY=$display SDL_AUDIODRIVER=dummy $* exec quorbel" \
        >"$work/out.$user" 2>"$work/err.$user" &
    game_pid=$!
    DISPLAY=$display timeout 30 xdotool search --sync --name '^Quorbel$' >/dev/null ||
        fail "no window for $user"
    sleep 1
    window=$(DISPLAY=$display xdotool search --name '^Quorbel$' | head -n1)
    DISPLAY=$display xdotool windowactivate --sync "$window" windowfocus --sync "$window" >/dev/null 2>&1 || true
    if [ -n "$name" ]; then
        DISPLAY=$display xdotool type --delay 150 "$name"
        key_to_game "$display" F5
    fi
}

# --- the games group is given up before SDL loads anything -------------------------------
useradd -m -s /bin/sh quorbel-cleo
start_display probe
probe_display=$display
mkdir "$work/probe"
chown quorbel-cleo "$work/probe"
for probe in opengl egl dynapi; do
    cc -shared -fPIC -Wall -Wextra -DPROBE_NAME="\"$probe\"" -o "$work/probe-$probe.so" \
        packaging/test-group-probe.c
done
chmod 0755 "$work"/probe-*.so
cleo_gid=$(id -g quorbel-cleo)
# Each variable in a game of its own: with SDL_VIDEO_X11_FORCE_EGL set, SDL takes the EGL
# road and no longer reads SDL_OPENGL_LIBRARY.
# SDL_DYNAMIC_API names a library that SDL loads in place of itself on its very first
# call; the game hides it until the group is gone and then gives it back.
probe_environment=(
    [0]="SDL_OPENGL_LIBRARY=$work/probe-opengl.so"
    [1]="SDL_VIDEO_X11_FORCE_EGL=1 SDL_VIDEO_EGL_DRIVER=$work/probe-egl.so"
    [2]="SDL_DYNAMIC_API=$work/probe-dynapi.so"
)
probe_names=(opengl egl dynapi)
for i in 0 1 2; do
    probe=${probe_names[$i]}
    start_game quorbel-cleo "$probe_display" "" \
        "QUORBEL_PROBE_DIR=$work/probe QUORBEL_PROBE_DB=$db ${probe_environment[$i]}"
    for _ in $(seq 1 50); do [ -s "$work/probe/$probe" ] && break; sleep 0.2; done
    # runuser does not pass SIGTERM on to the game: the game's own process is ended.
    probe_game=$(pgrep -u quorbel-cleo -x quorbel) || fail "no game process for quorbel-cleo"
    kill "$probe_game" 2>/dev/null || true
    wait "$game_pid" || true
    for _ in $(seq 1 50); do kill -0 "$probe_game" 2>/dev/null || break; sleep 0.2; done
    [ -s "$work/probe/$probe" ] ||
        fail "SDL never loaded the $probe probe: $(cat "$work/err.quorbel-cleo")"
    recorded=$(cat "$work/probe/$probe")
    echo "probe $probe (${probe_environment[$i]}) recorded: $recorded"
    [ "$recorded" = "$cleo_gid $cleo_gid $cleo_gid Permission denied" ] ||
        fail "the $probe probe ran with '$recorded', expected the group IDs $cleo_gid and no write access"
done
# Outside the game the user cannot write any of the score files either.
for file in "$db" "$db-wal" "$db-shm"; do
    if runuser -u quorbel-cleo -- sh -c ": >> '$file'" 2>/dev/null; then
        fail "quorbel-cleo can write $file outside the game"
    fi
done
echo "ok: the game gave up the games group before SDL loaded a library; the user cannot write the scores"

# --- two players, one game each, at the same time ---------------------------------------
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
sqlite3 -readonly "$db" "select name, score from scores;"
# The games created, deleted and replaced nothing in the folder.
check_score_files

# --- a game killed in the middle of its write, and a game after it ----------------------
# Root attaches strace to the running game (the player could not: the game is not
# dumpable) and has the kernel deliver SIGKILL when its second pwrite64 begins. The only
# writes of a game after it has opened the database are the ones that store its row at
# game over: the log's header or first frame header has been written, the rest of the
# transaction has not.
start_game "${players[0]}" "${displays[0]}" Killed
killed_pid=$game_pid
quorbel_pid=$(pgrep -u "${players[0]}" -x quorbel) || fail "no game process for ${players[0]}"
strace -f -q -p "$quorbel_pid" -e trace=pwrite64 -e inject=pwrite64:signal=KILL:when=2 \
    -o "$work/strace.killed" &
strace_pid=$!
killed_start=$(date +%s)
rc=0
wait "$killed_pid" || rc=$?
wait "$strace_pid" || true
grep -q 'killed by SIGKILL' "$work/strace.killed" ||
    fail "the game was not killed during its write (exit $rc): $(cat "$work/strace.killed")"
echo "game killed during its write after $(($(date +%s) - killed_start)) s; its writes:"
grep pwrite64 "$work/strace.killed" | cut -c1-100
echo "rows of the killed game: $(rows_named Killed) (0: the transaction was cut short)"

start_game "${players[1]}" "${displays[1]}" Dora
dora_pid=$game_pid
dora_start=$(date +%s)
until [ "$(rows_named Dora)" = 1 ]; do
    grep -q Datenbankfehler "$work/err.${players[1]}" &&
        fail "database error after the killed game: $(cat "$work/err.${players[1]}")"
    kill -0 "$dora_pid" 2>/dev/null || fail "the game after the killed one ended early"
    [ $(($(date +%s) - dora_start)) -lt "$game_timeout" ] || fail "no game over within $game_timeout s"
    sleep 2
done
key_to_game "${displays[1]}" Escape
rc=0
wait "$dora_pid" || rc=$?
[ "$rc" = 0 ] || fail "the game after the killed one ended with $rc: $(cat "$work/err.${players[1]}")"
if grep -q Fehler "$work/err.${players[1]}"; then fail "errors: $(cat "$work/err.${players[1]}")"; fi
[ "$(sqlite3 -readonly "$db" 'pragma integrity_check;')" = ok ] || fail "integrity check failed"
for name in Anna Bert Dora; do
    [ "$(rows_named "$name")" = 1 ] || fail "the row of $name is missing after the killed game"
done
echo "ok: the game after the killed one stored its row; integrity_check ok"
check_score_files

# --- remove keeps the scores, purge drops them -------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q quorbel
[ ! -e /usr/games/quorbel ] && [ ! -e "$program" ] || fail "files left after remove"
if dpkg-statoverride --list "$program" >/dev/null; then fail "statoverride left after remove"; fi
[ "$(sqlite3 -readonly "$db" "select count(*) from scores where name != 'Killed';")" = 3 ] ||
    fail "scores lost on remove"
echo "ok: remove kept $db"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q quorbel
[ ! -e /var/games/Quorbel ] || fail "/var/games/Quorbel left after purge"
[ -d /var/games ] || fail "purge removed /var/games itself"
echo "ok: purge removed /var/games/Quorbel"

echo "test-deb.sh: passed; games took ${ended[0]} s and ${ended[1]} s, whole run $(($(date +%s) - run_start)) s"
