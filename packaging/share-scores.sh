# share-scores.sh: the permission scheme of the machine-wide score folder, as POSIX sh
# functions. The Debian postinst gets this file pasted in at configure time; `cmake
# --install` runs it through InstallScores.cmake. Needs root.
#
# The games group owns the score folder (setgid, 2775) and the database with its
# write-ahead log and shared-memory index (root:games 0664 each). The executable runs setgid
# games only until it has opened those three files; then it gives the group up for good and
# writes through the open files. Nothing is writable by the world, and no file in the
# folder belongs to a player.

# quorbel_share_scores SCORE_DIR GROUP: create the score folder and give it to GROUP.
quorbel_share_scores() {
    qs_dir=$1
    qs_group=$2
    mkdir -p "$qs_dir"
    chown root:root "$(dirname "$qs_dir")"
    chmod 0755 "$(dirname "$qs_dir")"
    chown root:"$qs_group" "$qs_dir"
    chmod 2775 "$qs_dir"
    # The database, its log (-wal) and its index (-shm) are made here, empty, owned by root
    # and writable by the group: SQLite takes an empty file as a new database, an empty log
    # as an empty log and an empty index as one to rebuild. A game creates none of them, so
    # none belongs to the player who happened to play first (SQLite gives a file it creates
    # the creator's user). An existing database keeps its owner and rows; existing log and
    # index files are taken back by root (an administrator's sqlite3 without -readonly
    # deletes them on close, and the next game then creates them). A symbolic link is left
    # alone: the game refuses to open one.
    for qs_file in scores.db scores.db-wal scores.db-shm; do
        qs_path=$qs_dir/$qs_file
        if [ -L "$qs_path" ]; then
            continue
        fi
        if [ ! -e "$qs_path" ]; then
            : > "$qs_path"
            chown root:"$qs_group" "$qs_path"
        elif [ "$qs_file" = scores.db ]; then
            chgrp "$qs_group" "$qs_path"
        else
            chown root:"$qs_group" "$qs_path"
        fi
        chmod 0664 "$qs_path"
    done
}
