# share-scores.sh: the permission scheme of the machine-wide score folder, as POSIX sh
# functions. The Debian postinst gets this file pasted in at configure time; `cmake
# --install` runs it through InstallScores.cmake. Needs root.
#
# The games group owns the score folder (setgid, 2775) and the database (0664); the
# executable runs setgid games, so every player's game can write the one table and create
# and remove SQLite's journal beside it, while nothing is writable by the world.

# quorbel_share_scores SCORE_DIR GROUP: create the score folder and give it to GROUP.
quorbel_share_scores() {
    qs_dir=$1
    qs_group=$2
    mkdir -p "$qs_dir"
    chown root:root "$(dirname "$qs_dir")"
    chmod 0755 "$(dirname "$qs_dir")"
    chown root:"$qs_group" "$qs_dir"
    chmod 2775 "$qs_dir"
    # SQLite creates a new database 0644 and gives its journal the database's mode, so the
    # file is made here, empty (SQLite takes an empty file as a new database), with group
    # write. An existing file keeps its owner and rows. A symbolic link is left alone: the
    # game refuses to open one.
    if [ ! -L "$qs_dir/scores.db" ]; then
        if [ ! -e "$qs_dir/scores.db" ]; then
            : > "$qs_dir/scores.db"
            chown root:"$qs_group" "$qs_dir/scores.db"
        else
            chgrp "$qs_group" "$qs_dir/scores.db"
        fi
        chmod 0664 "$qs_dir/scores.db"
    fi
}
