#!/bin/sh
# One competition type of tests/frontend/competitions.txt started from the
# top menu by fescript and played to its first match: its type checked as
# the front end runs it, its stage pages walked forward to the controller
# select, the match played (short halves) and the pages it leads back to
# checked for rows: a league's table with the match in both teams' rows,
# and the fixtures.
# usage: competitions_walk.sh FESCRIPT TABLE TYPE [KEY=VALUE...]
fescript=$1 list=$2 type=$3
shift 3
extra="$*"
row=$(grep -v '^#' "$list" | awk -v t="$type" '$1 == t')
test -n "$row" || { echo "competitions_walk: no type $type in $list"; exit 2; }
set -- $row
# A last word "table": the match counts in the table shown after it.
table=no
eval "last=\${$#}"
if [ "$last" = table ]; then
    table=yes
fi
road=$2 entry=$3 team=${4:--} start=${5:--}
[ "$team" = table ] && team=-
[ "$start" = table ] && start=-
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
f=$d/walk.fes
presses() { # KEY COUNT
    i=0
    while [ "$i" -lt "$2" ]; do printf 'key %s\nframes 8\n' "$1"; i=$((i + 1)); done
}
until_true() { # CONDITION KEY MOST: presses of KEY until the condition holds
    i=0
    while [ "$i" -lt "$3" ]; do printf 'if %s\nelse\n  key %s\n  frames 8\nend if\n' "$1" "$2"; i=$((i + 1)); done
    printf 'expect %s\n' "$1"
}
{
    # The match select's buttons: the road to the final, the seasons, the
    # tournaments.
    printf 'frames 4\nexpect screen topmenu\n'
    presses Down 1
    printf 'key Return\nframes 8\nexpect screen matchsel\n'
    case $road in
    season)
        presses Down 1
        printf 'key Return\nframes 8\nexpect screen msseason\n'
        until_true "focus $entry" Down 20
        printf 'key Return\nframes 8\nexpect screen cmpteam\n' ;;
    tourn)
        presses Down 2
        printf 'key Return\nframes 8\nexpect screen mstourn\n'
        until_true "focus $entry" Down 10
        printf 'key Return\nframes 8\nexpect screen touteam\n' ;;
    road)
        printf 'key Return\nframes 8\nexpect screen msroad\nclick %s\nframes 8\nexpect screen touteam\n' "$entry" ;;
    *)
        echo "competitions_walk: no road $road"; exit 2 ;;
    esac
    keys=${team%%:*}
    case $team in
    -) ;;
    -:*) printf 'expect chosen 0 %s\n' "${team#*:}" ;;
    *:*) until_true "chosen 0 ${team#*:}" "${keys%%\**}" "${keys#*\*}" ;;
    esac
    printf 'click FRWD\nframes 20\n'
    case $start in
    qualifiers) printf 'click BTN4\nframes 20\n' ;;
    finals) printf 'click BTN5\nframes 20\n' ;;
    esac
    printf 'expect competition %s\n' "$type"
    # Forward over the stage pages (draws, groups, trees) to the match.
    i=0
    while [ $i -lt 6 ]; do
        printf 'if screen cmpcontr|toucontr\nelse\n  if box open\n    key Return\n    frames 10\n    if box open\n      click BTN3\n    end if\n  else\n    click FRWD\n  end if\n  frames 20\nend if\n'
        i=$((i + 1))
    done
    printf 'wait screen cmpcontr|toucontr 1\nkey Return\nframes 100\n'
    # Back on a stage page: a table holds the match, a ranking its rows;
    # the fixtures hold rows.
    printf 'wait screen cmpstand|toustand|cmpknock|touknock|tourank 1\n'
    if [ "$table" = yes ]; then
        printf 'wait screen cmpstand|toustand 1\nexpect table LST1 3 1 0\n'
    else
        printf 'if screen cmpstand|toustand\n  expect rows LST1 2+\nend if\n'
    fi
    printf 'if screen tourank\n  expect rows LST1 2+\nend if\n'
    printf 'click FIXT\nframes 10\nwait screen cmpfix|toufix 1\nexpect rows LST1 1+\n'
} > "$f"
XDG_RUNTIME_DIR=$d XDG_DATA_HOME=$d "$fescript" "$f" --driver null FE_SCREEN=topmenu SUPER_SOAK_QUICK_GAME=1 AUDIO=0 \
    UNLOCK_TOURNAMENT=1 $extra
