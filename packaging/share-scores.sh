# share-scores.sh: the permission scheme of the machine-wide score folder, as POSIX sh
# functions. The Debian postinst gets this file pasted in at configure time; `cmake
# --install` runs it through InstallScores.cmake. Needs root.
#
# Only the score keeper (quorbel-scores, setgid games) opens the score files. The folder is
# root:games with no access for anybody else (2770): no player can list it or open a file in
# it by name, not even a journal that the keeper made as that player. The database is
# root:games 0660, made by root here and by no keeper. Nothing is writable by the world.
#
# Root acts on no name that anybody else can swap. The folder's parent belongs to root alone,
# so the folder cannot be swapped. The names inside it are the games group's to change, so
# the folder is first shut to everybody but root; only then are its files checked and
# repaired by name (nobody can swap a name between a test and the change after it), and
# then it is given back to the group.

# quorbel_share_scores SCORE_DIR GROUP: creates the score folder, or repairs it (an upgrade
# from a scheme whose games made files as their players), for GROUP. Existing rows are kept.
quorbel_share_scores() {
    qs_dir=$1
    qs_group=$2
    qs_parent=$(dirname "$qs_dir")
    qs_appdata=$(dirname "$qs_parent")
    mkdir -p "$qs_appdata"
    # The application-data folder above must be root's alone, or the names below it could be
    # swapped too.
    qs_owner_mode=$(stat -c '%u %a' "$qs_appdata")
    if [ -L "$qs_appdata" ] || [ "${qs_owner_mode%% *}" != 0 ] ||
        [ $((0${qs_owner_mode#* } & 022)) != 0 ]; then
        echo "share-scores: $qs_appdata must belong to root and be writable by root alone" >&2
        return 1
    fi
    mkdir -p "$qs_parent"
    if [ -L "$qs_parent" ] || [ ! -d "$qs_parent" ]; then
        echo "share-scores: $qs_parent is not a folder" >&2
        return 1
    fi
    chown root:root "$qs_parent"
    chmod 0755 "$qs_parent"
    if [ -L "$qs_dir" ] || { [ -e "$qs_dir" ] && [ ! -d "$qs_dir" ]; }; then
        rm -f "$qs_dir"
    fi
    mkdir -p "$qs_dir"
    chown root:root "$qs_dir"
    chmod 0700 "$qs_dir"
    # The database, its rollback journal (a hot one after a keeper was killed holds what
    # rolls the database back), and the write-ahead log and index an earlier version used.
    # A name that is not a plain file of its own (a symbolic or hard link planted to make
    # root change another file, a folder, a pipe) is taken away; what it pointed to is not
    # touched. Every file left is copied to a fresh file that root makes, which takes its
    # name: a descriptor opened before (a process that inherited one from a game of an
    # earlier scheme) keeps the old file, so its locks and writes no longer reach the
    # table. The database is made here, empty, when it is missing; the keeper makes none.
    rm -rf "$qs_dir"/.fresh.*
    for qs_file in scores.db scores.db-journal scores.db-wal scores.db-shm; do
        qs_path=$qs_dir/$qs_file
        if [ -L "$qs_path" ] || { [ -e "$qs_path" ] &&
            { [ ! -f "$qs_path" ] || [ "$(stat -c %h "$qs_path")" != 1 ]; }; }; then
            rm -rf "$qs_path"
        fi
        if [ -e "$qs_path" ] || [ "$qs_file" = scores.db ]; then
            qs_fresh=$(mktemp "$qs_dir/.fresh.XXXXXX") || return 1
            if [ -e "$qs_path" ]; then
                cat "$qs_path" > "$qs_fresh" || return 1
            fi
            chown root:"$qs_group" "$qs_fresh" && chmod 0660 "$qs_fresh" &&
                mv -f "$qs_fresh" "$qs_path" || return 1
        fi
    done
    chown root:"$qs_group" "$qs_dir"
    chmod 2770 "$qs_dir"
}
