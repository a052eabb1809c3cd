#!/usr/bin/env bash
# test-deb.sh: the Debian package end to end, for CI (needs root; changes the machine, and
# purges the package and removes its users again at the end, also after a failure).
# Builds the .deb with the "package" preset and lints it (errors fail), and builds the
# package of the commit before the score keeper came (the earlier scheme, for the upgrade).
# Then, one case per attack on the shared scores:
# - installed: the game has no setgid bit; the keeper is root:games 2755 and links only
#   libc and libsqlite3 (libm and the loader allowed); the score folder is root:games 2770;
# - a player outside games starts the game with SDL_DYNAMIC_API, SDL_OPENGL_LIBRARY or
#   SDL_VIDEO_EGL_DRIVER naming a probe library (test-group-probe.c): at load and at the end
#   of the game it finds the player's own group IDs and no descriptor into the score folder,
#   and can neither list the folder nor open the database; nor can the player from a shell;
# - root runs a writing sqlite3 on the database: two players play a game at once and both
#   rows land; root deletes it: a player's keeper reports it and makes no file, the
#   installer's step makes it again, and two games land; neither player can open any score
#   file;
# - two players' games ending at the same moment: their keepers store at the same instant,
#   20 rounds, and every row lands;
# - a keeper killed in the middle of its write to the database (strace's fault injection):
#   its row does not land, the next player's does, and integrity_check says ok;
# - practice of two accounts: player two sends the longest game one request may carry five
#   times, under player one's name too: player one's rows and Lernstand stay as they were,
#   and player two's account keeps its share of 15,000 rows; forged games of more apples
#   than one game are refused (exit 3) and change nothing;
# - a game that ends while root's sqlite3 holds the database's write lock: the game reports
#   "database is locked", the start page shows the notice that it will be stored (its line
#   turns yellow), and once the lock is let go, the way back to the start page stores it;
# - the keeper's limits: a name one byte longer than a sanitised one and a list count over
#   the cap are refused; a full table of 1,000 games stays at 1,000 after one more store;
#   a lock held on the database gives SQLite's "database is locked" within the game's 10 s;
# - the keeper without its set-group-ID bit, run by root: refused; run by root whose own
#   group is games: it goes on as nobody (a file only root may open is out of its reach);
# - a table scores replaced by a virtual table, and one with a trigger: the game reports a
#   database fault at start and at game over, and the database does not change;
# - a hostile environment for the keeper (TMPDIR, SQLITE_TMPDIR, LANG, LC_ALL, LD_PRELOAD of
#   the probe): it opens no file but its libraries and the score files, and the probe does
#   not run;
# - look at and clear the table as the README says, and clearing gives the space back;
#   remove keeps the scores, purge drops them;
# - upgrade: the earlier package installed, a player's game makes files of its own in the
#   folder, and a process holds the database's lock and a descriptor to write it; then the
#   new package: every row is kept, no file belongs to a player, a store does not wait for
#   that lock, and what the process writes afterwards reaches nothing.
# The games run with the clock of tests/e2e/fastclock.c sped up (the game is no longer
# setgid, so LD_PRELOAD reaches it). Prints how long the run took.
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

# The last commit of the earlier scheme (the game itself setgid games): the upgrade starts
# from its package.
previous_commit=265b2dc
program=/usr/libexec/quorbel/quorbel
keeper=/usr/libexec/quorbel/quorbel-scores
earlier_program=/usr/lib/games/quorbel/quorbel
score_dir=/var/games/Quorbel/score
db=$score_dir/scores.db
game_timeout=${QUORBEL_GAME_TIMEOUT:-300}
clock_scale=${QUORBEL_TEST_CLOCK_SCALE:-20}
players=(quorbel-anna quorbel-bert)
names=(Anna Bert)
outsider=quorbel-cleo
all_users=("${players[@]}" "$outsider")
work=$(mktemp -d /tmp/quorbel-deb-test.XXXXXX)
chmod 0755 "$work"
pids=()
installed_here=0
run_start=$(date +%s)
unexpected_schema="unexpected database schema: only the tables of Quorbel are used"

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
    if [ "$installed_here" = 1 ] && dpkg-query -W -f='${Status}' quorbel 2>/dev/null |
        grep -q 'ok'; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q quorbel >/dev/null 2>&1 || true
    fi
    for user in "${all_users[@]}"; do
        if id "$user" >/dev/null 2>&1; then userdel -r "$user" 2>/dev/null || true; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
install_deb() { # deb
    installed_here=1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=900 "$1"
}
apt_quorbel() { # remove|purge
    DEBIAN_FRONTEND=noninteractive apt-get "$1" -y -q -o DPkg::Lock::Timeout=900 quorbel
}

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

# The earlier package, built from its own commit in a folder of its own (or, while one
# works on this script, the one QUORBEL_PREVIOUS_DEB names).
if [ -n "${QUORBEL_PREVIOUS_DEB:-}" ]; then
    previous_deb=$QUORBEL_PREVIOUS_DEB
else
    git cat-file -e "$previous_commit^{commit}" 2>/dev/null ||
        fail "commit $previous_commit (the earlier scheme, for the upgrade test) is not in this clone; a full clone of main has it (git fetch --unshallow)"
    mkdir "$work/previous"
    git archive "$previous_commit" | tar -x -C "$work/previous"
    (cd "$work/previous" && cmake --preset package >/dev/null &&
        cmake --build --preset package >/dev/null && cpack --preset package >/dev/null)
    previous_deb=$(ls "$work"/previous/build/package/quorbel_*.deb)
fi
echo "earlier package: $previous_deb"

# Test helpers built here: the probe library and the fast clock.
cc -shared -fPIC -Wall -Wextra -o "$work/probe.so" packaging/test-group-probe.c
cc -shared -fPIC -Wall -Wextra -o "$work/fastclock.so" tests/e2e/fastclock.c
chmod 0755 "$work"/*.so

# --- install ----------------------------------------------------------------------------
install_deb "$deb"
check_stat "$program" "root:root 755"
check_stat "$keeper" "root:games 2755"
check_stat /var/games/Quorbel "root:root 755"
check_stat "$score_dir" "root:games 2770"
check_stat "$db" "root:games 660"
check_stat /usr/games/quorbel "root:root 755"
needed=$(readelf -d "$keeper" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
echo "the keeper needs: $needed"
for library in $needed; do
    case "$library" in
        libc.so.6 | libsqlite3.so.0 | libm.so.6 | ld-linux*.so.*) ;;
        *) fail "the keeper links $library" ;;
    esac
done
[ "$(readlink -f /usr/share/games/quorbel/fonts/FreeSans.ttf)" = \
  /usr/share/fonts/truetype/freefont/FreeSans.ttf ] || fail "font link does not reach FreeSans"

# --- displays and games ----------------------------------------------------------------
start_display() { # sets display to the one Xvfb picked (no $(...): Xvfb would hold it open)
    local fifo=$work/displayfd.$1 number
    mkfifo "$fifo"
    # -r: no auto-repeat, so a key release delayed by load is not read as a held key.
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -r 3>"$fifo" >/dev/null 2>&1 &
    pids+=($!)
    read -r number <"$fifo"
    display=:$number
    DISPLAY=$display evilwm >/dev/null 2>&1 &
    pids+=($!)
}
# Gives the game's window on display the input focus and waits until it has it, so that
# keys typed with XTEST reach the game; fails when it never gets it. Returns 1 when there is
# no game window (any more).
focus_game() { # display
    local display=$1 windows window focus deadline
    deadline=$(($(date +%s) + 60))
    while :; do
        windows=$(DISPLAY=$display xdotool search --name '^Quorbel$' 2>/dev/null || true)
        [ -n "$windows" ] || return 1
        focus=$(DISPLAY=$display xdotool getwindowfocus 2>/dev/null || true)
        if [ -n "$focus" ] && grep -qx "$focus" <<<"$windows"; then return 0; fi
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "the game's window on $display never got the focus; $(describe_display "$display")"
        # Only a shown window can take the focus (SDL's first window may linger unshown).
        for window in $(DISPLAY=$display xdotool search --onlyvisible --name '^Quorbel$' 2>/dev/null); do
            DISPLAY=$display timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
            DISPLAY=$display timeout 5 xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
        done
        sleep 0.2
    done
}
# What a display shows, for a failure's message: the windows titled Quorbel, the focus, the
# games' processes and the end of their error streams.
describe_display() { # display
    local window
    echo "windows titled Quorbel on $1:"
    for window in $(DISPLAY=$1 xdotool search --name '^Quorbel$' 2>/dev/null); do
        DISPLAY=$1 xwininfo -id "$window" 2>&1 | grep -E 'Window id|Map State|Absolute|Width|Height' |
            tr -s ' \n' ' '
        echo
    done
    echo "focus: $(DISPLAY=$1 xdotool getwindowfocus -f 2>&1)"
    ps -o pid,user,stat,wchan:24,etime,args -C quorbel,quorbel-scores,runuser 2>&1 || true
    tail -n 5 "$work"/err.* 2>/dev/null || true
}
key_to_game() { # display key...
    local display=$1
    shift
    DISPLAY=$display timeout 30 xdotool search --sync --name '^Quorbel$' >/dev/null ||
        fail "no Quorbel window on $display"
    focus_game "$display" || fail "the Quorbel window on $display went away"
    DISPLAY=$display xdotool key --delay 150 "$@"
}
# Presses Escape in the game on display until its process (pid, a child of this shell) has
# ended: a key the game missed while a busy machine delayed it is sent again. Fails after a
# minute.
escape_until_ended() { # display pid
    local deadline
    deadline=$(($(date +%s) + 60))
    while kill -0 "$2" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the game on $1 did not end within 60 s of Escape"
        if focus_game "$1"; then
            DISPLAY=$1 xdotool key Escape >/dev/null 2>&1 || true
        fi
        for _ in $(seq 10); do
            kill -0 "$2" 2>/dev/null || break
            sleep 0.3
        done
    done
}
# Waits until the game on display has drawn its first frame (the middle of the screen is no
# longer black). SDL replaces the game's first window by a new one when the renderer it picks
# needs OpenGL, so only the window that shows a frame takes the focus and the keys.
wait_drawn() { # display user
    local deadline brightest
    deadline=$(($(date +%s) + 60))
    while :; do
        brightest=$(DISPLAY=$1 import -window root -crop 400x300+200+150 +repage \
            -format '%[max]' info: 2>/dev/null || echo 0)
        [ "${brightest:-0}" = 0 ] || return 0
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "the game of $2 on $1 drew no frame within 60 s: $(cat "$work/err.$2")"
        sleep 0.2
    done
}
rows_named() {
    sqlite3 -readonly "$db" "select count(*) from scores where name = '$1';" 2>/dev/null || echo 0
}
# Starts the installed game as user on display, its clock sped up, with extra environment
# assignments; types the name and presses F5 when one is given. Sets game_pid; the game's
# error stream goes to $work/err.<user>.
start_game() { # user display name [environment...]
    local user=$1 display=$2 name=$3
    shift 3
    runuser -l "$user" -c "DISPLAY=$display SDL_AUDIODRIVER=dummy LD_PRELOAD=$work/fastclock.so QUORBEL_TEST_CLOCK_SCALE=$clock_scale $* exec quorbel" \
        >"$work/out.$user" 2>"$work/err.$user" &
    game_pid=$!
    DISPLAY=$display timeout 30 xdotool search --sync --name '^Quorbel$' >/dev/null ||
        fail "no window for $user: $(cat "$work/err.$user")"
    # The game's own process, to end it should the test fail (runuser does not pass it on).
    pids+=($(pgrep -u "$user" -x quorbel || true))
    wait_drawn "$display" "$user"
    focus_game "$display" || fail "the window of $user's game went away: $(cat "$work/err.$user")"
    if [ -n "$name" ]; then
        DISPLAY=$display xdotool type --delay 150 "$name"
        key_to_game "$display" F5
    fi
}
# Ends a game with Escape: exit code 0, and its error stream as expected (empty by default;
# "-": no report of the game's own, only SDL's lines).
end_game() { # user display pid [expected error stream]
    local rc=0
    escape_until_ended "$2" "$3"
    wait "$3" || rc=$?
    [ "$rc" = 0 ] || fail "the game of $1 ended with $rc: $(cat "$work/err.$1")"
    if [ "${4:-}" = - ]; then
        if grep -q Fehler "$work/err.$1"; then fail "errors from $1's game: $(cat "$work/err.$1")"; fi
    elif [ "$(cat "$work/err.$1")" != "${4:-}" ]; then
        fail "the error stream of $1's game: '$(cat "$work/err.$1")', expected '${4:-}'"
    fi
}
# Waits until every given name has its row (each game has stored at its game over).
wait_for_rows() { # name...
    local start name missing
    start=$(date +%s)
    while :; do
        missing=0
        for name in "$@"; do
            [ "$(rows_named "$name")" = 1 ] || missing=1
        done
        [ "$missing" = 0 ] && return 0
        if grep -qs Datenbankfehler "$work"/err.*; then
            fail "database error: $(cat "$work"/err.*)"
        fi
        [ $(($(date +%s) - start)) -lt "$game_timeout" ] || fail "no game over within $game_timeout s"
        sleep 1
    done
}
# No player can list the score folder or open any file in it.
check_players_locked_out() {
    local user file
    for user in "${all_users[@]}"; do
        if runuser -u "$user" -- ls "$score_dir" >/dev/null 2>&1; then
            fail "$user can list $score_dir"
        fi
        for file in "$db" "$db-journal" "$db-wal" "$db-shm"; do
            if runuser -u "$user" -- sh -c ": < '$file'" 2>/dev/null; then
                fail "$user can open $file"
            fi
        done
    done
    echo "ok: no player can list the score folder or open a file in it"
}
# Two players play one game each at the same time, until both have stored their rows.
play_two_games() { # suffix
    local i
    local -a game_pids=()
    for i in "${!players[@]}"; do
        start_game "${players[$i]}" "${displays[$i]}" "${names[$i]}$1"
        game_pids[$i]=$game_pid
    done
    wait_for_rows "${names[0]}$1" "${names[1]}$1"
    for i in "${!players[@]}"; do
        end_game "${players[$i]}" "${displays[$i]}" "${game_pids[$i]}"
    done
    echo "ok: both games stored: ${names[0]}$1 and ${names[1]}$1"
}

useradd -m -s /bin/sh "$outsider"
for i in "${!players[@]}"; do
    useradd -m -s /bin/sh "${players[$i]}"
done
displays=()
for i in "${!players[@]}"; do
    start_display "$i"
    displays[$i]=$display
done
start_display probe
probe_display=$display

# --- a player's game holds no group and no score file ------------------------------------
mkdir "$work/probe"
chown "$outsider" "$work/probe"
outsider_gid=$(id -g "$outsider")
probe_variables=(
    "SDL_DYNAMIC_API=$work/probe.so"
    "SDL_OPENGL_LIBRARY=$work/probe.so"
    "SDL_VIDEO_X11_FORCE_EGL=1 SDL_VIDEO_EGL_DRIVER=$work/probe.so"
)
for variable in "${probe_variables[@]}"; do
    rm -f "$work/probe/probe"
    # The first game plays to its end, so that the probe's last look follows the game's
    # requests to the keeper: the check at start, the list, the store at game over.
    name=""
    [ "$variable" = "${probe_variables[0]}" ] && name=Cleo
    start_game "$outsider" "$probe_display" "$name" "QUORBEL_PROBE_DIR=$work/probe" \
        "QUORBEL_PROBE_SCORES=$score_dir QUORBEL_PROBE_DB=$db $variable"
    [ -z "$name" ] || wait_for_rows Cleo
    # SDL says on the error stream that it could not use the probe.
    end_game "$outsider" "$probe_display" "$game_pid" -
    [ -s "$work/probe/probe" ] || fail "SDL never loaded the probe through $variable"
    echo "probe through $variable:"
    cat "$work/probe/probe"
    grep -q '^end ' "$work/probe/probe" || fail "the probe saw no end of the game"
    while read -r line; do
        [ "${line#* }" = "$outsider_gid $outsider_gid $outsider_gid fds=0 list=Permission denied open=Permission denied" ] ||
            fail "the probe through $variable recorded '$line'"
    done <"$work/probe/probe"
done
check_players_locked_out

# --- root's writing sqlite3, then root deleting the database: both games land ------------
sqlite3 "$db" "delete from scores where name = 'Nobody';"
play_two_games Eins
rm -f "$db" "$db-journal"
rc=0
runuser -u "${players[0]}" -- "$keeper" store Niemand 1 2>"$work/missing" || rc=$?
[ "$rc" = 1 ] && [ "$(cat "$work/missing")" = "unable to open database file" ] ||
    fail "a player's keeper on the deleted database: exit $rc, '$(cat "$work/missing")'"
[ ! -e "$db" ] || fail "a player's keeper made the database: $(stat -c '%U:%G %a' "$db")"
echo "ok: a player's keeper reported the deleted database and made none"
dpkg-reconfigure -f noninteractive quorbel
check_stat "$db" "root:games 660"
play_two_games Zwei
check_stat "$score_dir" "root:games 2770"
check_players_locked_out

# --- two games ending at the same moment, 20 rounds -------------------------------------
# A game's end is one request to the keeper: the two players' keepers wait at one pipe and
# start storing at the same instant, when a line for each arrives. The test holds the pipe
# open (read and write, so that opening it never blocks) until both have ended.
for round in $(seq 1 20); do
    gate=$work/gate.$round
    mkfifo -m 0644 "$gate"
    exec 3<>"$gate"
    round_pids=()
    for i in "${!players[@]}"; do
        runuser -u "${players[$i]}" -- sh -c 'read -r go < "$1"; exec "$2" store "$3" "$4"' \
            - "$gate" "$keeper" "${names[$i]}Runde$round" "$round" 3>&- &
        round_pids+=($!)
    done
    sleep 0.5
    printf 'go\ngo\n' >&3
    for pid in "${round_pids[@]}"; do
        wait "$pid" || fail "a keeper of round $round failed"
    done
    exec 3>&-
done
for name in "${names[@]}"; do
    count=$(sqlite3 -readonly "$db" "select count(*) from scores where name like '${name}Runde%';")
    [ "$count" = 20 ] || fail "$count of 20 rows of $name landed"
done
echo "ok: 20 rounds of two keepers storing at the same instant, all 40 rows landed"

# Runs a command as a player, in this process (strace follows no fork).
as_player() { # user command...
    local user=$1
    shift
    setpriv --reuid="$user" --regid="$user" --init-groups -- "$@"
}

# --- a keeper killed in the middle of its write -----------------------------------------
# strace (root) runs the keeper as a player, lists its writes once, then has the kernel kill
# it when it begins its last write to the database itself: the journal holds the pages
# before the change, part of the change may be in the database.
strace -q -y -e trace=pwrite64 -o "$work/strace.warmup" \
    setpriv --reuid="${players[0]}" --regid="${players[0]}" --init-groups -- "$keeper" store Warmup 1
last_db_write=$(grep -n "pwrite64(.*scores\.db>" "$work/strace.warmup" | tail -n1 | cut -d: -f1)
[ -n "$last_db_write" ] || fail "no write to the database seen: $(cat "$work/strace.warmup")"
rc=0
(strace -q -y -e trace=pwrite64 -e inject=pwrite64:signal=KILL:when="$last_db_write" \
    -o "$work/strace.killed" setpriv --reuid="${players[0]}" --regid="${players[0]}" \
    --init-groups -- "$keeper" store Killed 123) 2>/dev/null || rc=$?
grep -q 'killed by SIGKILL' "$work/strace.killed" ||
    fail "the keeper was not killed during its write (exit $rc): $(cat "$work/strace.killed")"
grep pwrite64 "$work/strace.killed" | tail -n1 | grep -q 'scores\.db>' ||
    fail "the keeper was killed elsewhere: $(cat "$work/strace.killed")"
echo "keeper killed at its write $last_db_write; its writes:"
cut -c1-100 "$work/strace.killed"
check_stat "$db-journal" "${players[0]}:games 660"
as_player "${players[1]}" "$keeper" store Dora 77 || fail "the next keeper failed"
[ "$(rows_named Killed)" = 0 ] || fail "the killed keeper's row landed"
[ "$(rows_named Dora)" = 1 ] || fail "the row after the killed keeper is missing"
[ "$(sqlite3 -readonly "$db" 'pragma integrity_check;')" = ok ] || fail "integrity check failed"
[ ! -e "$db-journal" ] || fail "the journal of the killed keeper is left"
echo "ok: the killed keeper's row did not land, the next one did; integrity_check ok"

# --- practice rows of two accounts: a flood and a forged game -----------------------------
# Player one stores a game's practice for Mia through the keeper; player two sends the
# longest game one request may carry (10,007 apples, one on each problem: every sum up to
# 99 + 99, then differences), five times, under Mia's name (the same problems as hers among
# them) and under names of its own: far beyond an account's share of rows. Player one's
# rows stay as they were, and player two's account keeps its share.
account_share=15000
player_one=$(id -u "${players[0]}")
player_two=$(id -u "${players[1]}")
rows_of() { # uid
    sqlite3 -readonly "$db" "select name, kind, lhs, rhs, shown, answered, fell, total_ms, slowest_ms, box, needs, due, learnt, seen, stamp from practice where owner = $1 order by name, kind, lhs, rhs;"
}
lernstand_of_mia() {
    local kind
    for kind in 0 1 2 3; do as_player "${players[0]}" "$keeper" lernstand Mia "$kind" 99; done
}
as_player "${players[0]}" "$keeper" practice Mia 2,7,8,3,2,1,9000,6000 0,3,4,1,1,0,700,700 \
    1,12,5,2,1,0,3000,3000 3,56,8,1,1,0,4000,4000 || fail "player one's practice was not stored"
mias_rows=$(rows_of "$player_one")
mias_lernstand=$(lernstand_of_mia)
[ "$(grep -c '^Mia|' <<<"$mias_rows")" = 4 ] || fail "player one's practice rows: $mias_rows"
awk 'BEGIN {
    for (a = 1; a <= 99; a++) for (b = 1; b <= 99; b++) { print "0," a "," b ",1,0,0,0,0"; n++ }
    for (i = 0; n < 10007; i++) { b = 1 + i % 99; print "1," (b + 7 + int(i / 99)) "," b ",1,0,0,0,0"; n++ }
}' >"$work/longest-game"
mapfile -t longest_game <"$work/longest-game"
[ "${#longest_game[@]}" = 10007 ] || fail "the longest game has ${#longest_game[@]} problems"
flood_start=$(date +%s%N)
for name in Mia Flut1 Flut2 Flut3 Flut4; do
    as_player "${players[1]}" "$keeper" practice "$name" "${longest_game[@]}" ||
        fail "player two's longest game under $name was refused"
done
flood_ms=$((($(date +%s%N) - flood_start) / 1000000))
[ "$(rows_of "$player_one")" = "$mias_rows" ] || fail "player one's rows changed in the flood: $(rows_of "$player_one")"
[ "$(lernstand_of_mia)" = "$mias_lernstand" ] || fail "Mia's Lernstand changed in the flood: $(lernstand_of_mia)"
flooded=$(sqlite3 -readonly "$db" "select count(*) from practice where owner = $player_two;")
[ "$flooded" = "$account_share" ] || fail "player two's account holds $flooded rows, its share is $account_share"
echo "ok: five longest games from player two (5 x 10,007 rows, $flood_ms ms) left player one's rows as they were; player two keeps $flooded"
# A forged game, more apples than one game shows, one problem more than the longest game, or
# one apple more on a problem: refused before the database is touched.
before=$(sha256sum "$db")
for forged in "2,7,8,10008,0,0,0,0" "2,7,8,10007,0,0,0,0 0,3,4,1,1,0,700,700"; do
    rc=0
    # shellcheck disable=SC2086 # the words of the forged game
    as_player "${players[1]}" "$keeper" practice Mia $forged 2>/dev/null || rc=$?
    [ "$rc" = 3 ] || fail "the forged game '$forged': exit $rc, expected 3"
done
rc=0
as_player "${players[1]}" "$keeper" practice Mia "${longest_game[@]}" 2,3,3,1,0,0,0,0 2>/dev/null || rc=$?
[ "$rc" = 3 ] || fail "the longest game and one problem more: exit $rc, expected 3"
[ "$(sha256sum "$db")" = "$before" ] || fail "a forged game changed the database"
echo "ok: forged games of more apples than one game were refused (exit 3) and changed nothing"

# --- a game ended while root holds the database's lock is stored later --------------------
# Root's sqlite3 holds the write lock while player one's game ends: the store waits 5 s and
# reports "database is locked"; back on the start page (F2, the lock still held) the notice
# "Das letzte Spiel wird bald gespeichert." shows in yellow on the choice line. Once the lock
# is let go, the next way back to the start page (F5, F2) stores the game.
# How many pixels of the start page's second choice line show the notice's yellow: none for
# "Üben: aus (F8)" in white, some 600 for the notice (the game fills the 800x600 screen).
yellow_on_choice_line() { # display
    DISPLAY=$1 import -window root -crop 260x18+512+486 +repage png:- 2>/dev/null |
        convert png:- -fuzz 8% -fill black +opaque '#ffd23f' -fill white -opaque '#ffd23f' \
            -format '%[fx:int(mean * w * h + 0.5)]' info: 2>/dev/null || echo 0
}
start_game "${players[0]}" "${displays[0]}" ""
mkfifo "$work/lock"
sqlite3 -cmd ".timeout 10000" "$db" <"$work/lock" >"$work/lock.out" 2>&1 &
lock_holder=$!
pids+=("$lock_holder")
exec 6>"$work/lock"
echo "begin immediate;" >&6
deadline=$((SECONDS + 20))
until ! sqlite3 "$db" "begin immediate; rollback;" 2>/dev/null; do
    kill -0 "$lock_holder" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] ||
        fail "root's sqlite3 did not take the database's lock: $(cat "$work/lock.out")"
    sleep 0.1
done
focus_game "${displays[0]}" || fail "the window of ${players[0]}'s game went away"
DISPLAY=${displays[0]} xdotool type --delay 150 Lotte
key_to_game "${displays[0]}" F5
deadline=$((SECONDS + game_timeout))
until grep -q "Kann Highscore nicht schreiben" "$work/err.${players[0]}"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no game over under the lock within $game_timeout s"
    sleep 1
done
key_to_game "${displays[0]}" F2
deadline=$((SECONDS + 60))
until [ "$(yellow_on_choice_line "${displays[0]}")" -ge 300 ]; do
    [ "$SECONDS" -lt "$deadline" ] ||
        fail "the start page shows no notice of the kept game; $(describe_display "${displays[0]}")"
    sleep 0.5
done
[ "$(rows_named Lotte)" = 0 ] || fail "the game landed while the lock was held"
echo "commit;" >&6
exec 6>&-
wait "$lock_holder" || fail "root's sqlite3 failed: $(cat "$work/lock.out")"
key_to_game "${displays[0]}" F5 F2
deadline=$((SECONDS + 60))
until [ "$(rows_named Lotte)" = 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the kept game did not land after the lock was let go"
    sleep 0.5
done
lotte_practice=$(sqlite3 -readonly "$db" "select count(*) from practice where name = 'Lotte' and owner = $player_one;")
[ "$lotte_practice" -gt 0 ] || fail "the kept game's practice did not land"
deadline=$((SECONDS + 30))
until [ "$(yellow_on_choice_line "${displays[0]}")" -le 20 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the notice stayed after the kept game landed"
    sleep 0.5
done
end_game "${players[0]}" "${displays[0]}" "$game_pid" \
    "$(printf 'Datenbankfehler: database is locked\nFehler: %s\n' "Kann Highscore nicht schreiben" \
        "Kann Highscore nicht schreiben" "Kann Highscore nicht ermitteln")"
# Its reports stay out of the way of the next games' checks for database errors.
mv "$work/err.${players[0]}" "$work/locked-game.log"
echo "ok: the game ended under root's lock showed the notice and landed once the lock was gone (with $lotte_practice practice rows)"

# --- the keeper's limits -------------------------------------------------------------------
rc=0
as_player "${players[0]}" "$keeper" store "$(printf 'a%.0s' $(seq 45))" 1 2>/dev/null || rc=$?
[ "$rc" = 3 ] || fail "a name of 45 bytes: exit $rc, expected 3"
rc=0
as_player "${players[0]}" "$keeper" list 101 >/dev/null 2>&1 || rc=$?
[ "$rc" = 3 ] || fail "list 101: exit $rc, expected 3"
# A full table (written by root's sqlite3 for speed) and one more store.
sqlite3 "$db" "delete from scores; with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) insert into scores (name, score) select 'Zoe', 1000 + i from n;"
as_player "${players[0]}" "$keeper" store Ida 1500
[ "$(sqlite3 -readonly "$db" "select count(*), min(score), sum(name = 'Ida') from scores;")" = "1000|1002|1" ] ||
    fail "the table after 1,001 games: $(sqlite3 -readonly "$db" "select count(*), min(score) from scores;")"
echo "ok: a long name and a large count refused; 1,001 games leave the best 1,000"
# Root's sqlite3 holds the database's exclusive lock for 12 s: a player's keeper ends with
# SQLite's message before the game would kill it (10 s).
# The holder waits for a lock another process may still hold (a keeper just ending), and the
# test waits for the holder's lock with a deadline of its own.
sqlite3 -cmd ".timeout 10000" "$db" "begin exclusive; select 1;" ".shell sleep 12" "commit;" \
    >/dev/null &
holder=$!
pids+=("$holder")
deadline=$((SECONDS + 20))
until ! sqlite3 -readonly "$db" "select count(*) from scores;" >/dev/null 2>&1; do
    kill -0 "$holder" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] ||
        fail "root's sqlite3 did not take the database's lock"
    sleep 0.1
done
rc=0
timeout 10 setpriv --reuid="${players[0]}" --regid="${players[0]}" --init-groups -- \
    "$keeper" store Locked 1 2>"$work/locked" || rc=$?
[ "$rc" = 2 ] && [ "$(cat "$work/locked")" = "database is locked" ] ||
    fail "the keeper under a held lock: exit $rc, '$(cat "$work/locked")'"
wait "$holder"
echo "ok: a held lock gave 'database is locked' within the game's 10 s"

# --- root and the keeper without its set-group-ID bit ---------------------------------------
dpkg-statoverride --remove "$keeper"
dpkg-statoverride --update --add root root 0755 "$keeper"
check_stat "$keeper" "root:root 755"
rc=0
"$keeper" list 3 >/dev/null 2>"$work/root" || rc=$?
[ "$rc" = 3 ] || fail "root's keeper without the bit: exit $rc: $(cat "$work/root")"
chmod 0600 "$db"
rc=0
setpriv --regid=games --clear-groups -- "$keeper" check 2>"$work/root" || rc=$?
[ "$rc" = 1 ] || fail "root with the group games reached a file only root may open: exit $rc"
chmod 0660 "$db"
setpriv --regid=games --clear-groups -- "$keeper" check || fail "root with the group games: no check"
dpkg-statoverride --remove "$keeper"
dpkg-statoverride --update --add root games 2755 "$keeper"
check_stat "$keeper" "root:games 2755"
check_stat "$db" "root:games 660"
echo "ok: without its bit the keeper refuses root, and root with the group games runs as nobody"

# --- another schema: a database fault, and nothing stored -------------------------------
for schema in "drop table scores; create virtual table scores using fts5(name, score); insert into scores values ('Mallory', 9);" \
    "create table if not exists scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0); create trigger copy after insert on scores begin insert into scores (name, score) values ('Mallory', 9); end;"; do
    sqlite3 "$db" "$schema"
    before=$(sha256sum "$db")
    start_game "${players[0]}" "${displays[0]}" Olaf
    start=$(date +%s)
    until grep -q "Kann Highscore nicht schreiben" "$work/err.${players[0]}"; do
        [ $(($(date +%s) - start)) -lt "$game_timeout" ] || fail "no game over within $game_timeout s"
        sleep 1
    done
    end_game "${players[0]}" "${displays[0]}" "$game_pid" \
        "$(printf 'Datenbankfehler: %s\nFehler: %s\n' "$unexpected_schema" "Kann Datenbanktabelle nicht anlegen" \
            "$unexpected_schema" "Kann Highscore nicht ermitteln" \
            "$unexpected_schema" "Kann Highscore nicht schreiben" \
            "$unexpected_schema" "Kann Lernstand nicht schreiben")"
    [ "$(sha256sum "$db")" = "$before" ] || fail "the database changed under: $schema"
    echo "ok: the game reported the schema as a database fault and stored nothing: $schema"
    rm -f "$db"
    dpkg-reconfigure -f noninteractive quorbel
    check_stat "$db" "root:games 660"
done

# --- the keeper in a hostile environment ---------------------------------------------------
mkdir -m 0777 "$work/tmp"
rm -f "$work/probe/probe"
as_player "${players[0]}" "$keeper" store Emil 55
expected_list=$(as_player "${players[0]}" "$keeper" list 3)
hostile=$(strace -q -f -s 4096 -e trace=%file -o "$work/strace.hostile" \
    setpriv --reuid="$outsider" --regid="$outsider" --init-groups -- env -i "TMPDIR=$work/tmp" \
    "SQLITE_TMPDIR=$work/tmp" LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 LANGUAGE=de \
    "LD_PRELOAD=$work/probe.so" "QUORBEL_PROBE_DIR=$work/probe" "QUORBEL_PROBE_SCORES=$score_dir" \
    "QUORBEL_PROBE_DB=$db" "$keeper" list 3)
[ "$hostile" = "$expected_list" ] || fail "the keeper answered '$hostile' in the hostile environment"
[ ! -e "$work/probe/probe" ] || fail "the preloaded probe ran in the keeper: $(cat "$work/probe/probe")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the keeper left files in TMPDIR: $(ls -A "$work/tmp")"
# What the keeper's process touched once it was the keeper: the loader's files (glibc's
# secure mode also asks whether /etc/suid-debug allows malloc checks), its libraries,
# /dev/urandom (SQLite's seed) and the score files with the folders above them.
touched=$(awk -v keeper="$keeper" '$2 ~ "^execve\\(\"" keeper "\"" { seen = 1 } seen' \
    "$work/strace.hostile" | grep -o '"/[^"]*"' | tr -d '"' | sort -u)
echo "the keeper touched:"
echo "$touched"
while read -r path; do
    case "$path" in
        "$keeper" | /etc/ld.so.preload | /etc/ld.so.cache | /etc/suid-debug | /lib/x86_64-linux-gnu/* | \
            /usr/lib/x86_64-linux-gnu/* | /dev/urandom | /var | /var/games | /var/games/Quorbel | \
            "$score_dir" | "$score_dir"/scores.db*) ;;
        *) fail "the keeper touched $path" ;;
    esac
done <<<"$touched"
echo "ok: the keeper ignored TMPDIR, SQLITE_TMPDIR, LANG, LC_ALL and LD_PRELOAD"

# --- look at and clear the table as the README says --------------------------------------
listing=$("$keeper" list 100)
echo "the table, as root looks at it:"
echo "$listing"
echo "$listing" | grep -q "^55	Emil$" || fail "the listing misses Emil"
sqlite3 "$db" "with recursive n(i) as (select 1 union all select i + 1 from n where i < 999) insert into scores (name, score) select printf('%.*c', 28, 'z'), i from n;"
full_size=$(stat -c %s "$db")
"$keeper" clear
[ -z "$("$keeper" list 100)" ] || fail "the table is not empty after clear"
cleared_size=$(stat -c %s "$db")
[ "$cleared_size" -le 16384 ] || fail "the cleared database holds $cleared_size bytes (full: $full_size)"
echo "ok: clear took the database from $full_size to $cleared_size bytes"
if runuser -u "${players[0]}" -- "$keeper" clear 2>/dev/null; then fail "a player cleared the table"; fi
check_stat "$db" "root:games 660"
echo "ok: root looked at and cleared the table; a player cannot clear it"

# --- remove keeps the scores, purge drops them -------------------------------------------
as_player "${players[0]}" "$keeper" store Fritz 66
apt_quorbel remove
[ ! -e /usr/games/quorbel ] && [ ! -e "$program" ] && [ ! -e "$keeper" ] || fail "files left after remove"
if dpkg-statoverride --list "$keeper" >/dev/null; then fail "statoverride left after remove"; fi
[ "$(rows_named Fritz)" = 1 ] || fail "scores lost on remove"
echo "ok: remove kept $db"
apt_quorbel purge
[ ! -e /var/games/Quorbel ] || fail "/var/games/Quorbel left after purge"
[ -d /var/games ] || fail "purge removed /var/games itself"
echo "ok: purge removed /var/games/Quorbel"

# --- upgrade from the earlier scheme -------------------------------------------------------
install_deb "$previous_deb"
check_stat "$earlier_program" "root:games 2755"
# As the README of that version told administrators: root's writing sqlite3 (which also
# deletes the log and index on close); then a player's game makes both again as its own.
sqlite3 "$db" "pragma journal_mode = wal; create table if not exists scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0); insert into scores (name, score) values ('Olga', 700), ('Paul', 600);"
start_game "${players[0]}" "${displays[0]}" ""
escape_until_ended "${displays[0]}" "$game_pid"
wait "$game_pid" || fail "the earlier game ended with an error: $(cat "$work/err.${players[0]}")"
check_stat "$db-wal" "${players[0]}:games 664"
check_stat "$db-shm" "${players[0]}:games 664"
# A journal a player's game left when it was killed while it switched the database to the log.
install -o "${players[1]}" -g games -m 0600 /dev/null "$db-journal"
# A process that inherited descriptors from a game of the earlier scheme: it holds the
# database's write lock in a transaction, and a descriptor open for writing. It waits for a
# lock the probe below may hold for a moment.
mkfifo "$work/earlier"
sqlite3 -cmd ".timeout 10000" "$db" <"$work/earlier" >"$work/earlier.out" 2>&1 &
earlier_holder=$!
pids+=("$earlier_holder")
exec 6>"$work/earlier" 7<>"$db"
echo "begin immediate; insert into scores (name, score) values ('Mallory', 999);" >&6
deadline=$((SECONDS + 20))
until ! sqlite3 "$db" "begin immediate; rollback;" 2>/dev/null; do
    kill -0 "$earlier_holder" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] ||
        fail "the earlier process did not take the database's lock: $(cat "$work/earlier.out")"
    sleep 0.1
done
install_deb "$deb"
check_stat "$program" "root:root 755"
check_stat "$keeper" "root:games 2755"
[ ! -e "$earlier_program" ] || fail "the earlier setgid game is left"
if dpkg-statoverride --list "$earlier_program" >/dev/null; then
    fail "the earlier game's statoverride is left"
fi
check_stat "$score_dir" "root:games 2770"
for file in "$score_dir"/* "$score_dir"/.[!.]*; do
    [ -e "$file" ] || continue
    check_stat "$file" "root:games 660"
done
[ "$(rows_named Olga)" = 1 ] && [ "$(rows_named Paul)" = 1 ] || fail "rows lost in the upgrade"
as_player "${players[0]}" "$keeper" store Gerd 88 || fail "no store after the upgrade"
# What the process from before writes now goes to the files it holds, not to the table.
echo "commit;" >&6
printf 'Dies ist keine Datenbank mehr.' >&7
exec 6>&- 7>&-
wait "$earlier_holder" || true
echo "the process from before said: $(cat "$work/earlier.out")"
[ "$(sqlite3 -readonly "$db" 'pragma integrity_check;')" = ok ] || fail "integrity check failed"
[ "$(as_player "${players[0]}" "$keeper" list 3)" = "$(printf '700\tOlga\n600\tPaul\n88\tGerd')" ] ||
    fail "the table after the upgrade: $(as_player "${players[0]}" "$keeper" list 3)"
check_players_locked_out
echo "ok: the upgrade kept every row and took back every player's file"
apt_quorbel purge
[ ! -e /var/games/Quorbel ] || fail "/var/games/Quorbel left after purge"

echo "test-deb.sh: passed; whole run $(($(date +%s) - run_start)) s"
