# Sourced by the instruction-count scripts, after they set vstext, limits and
# kind: fails when valgrind is missing, sets type, input, limit and command
# from the row of kind in limits (KIND TYPE INPUT LIMIT [COMMAND]: COMMAND
# text, the default, or extract, run on one thread), makes a scratch folder
# $work (removed at the end), and defines
#   count DIR ARG...   the instructions of "$vstext COMMAND ARG..." run in
#                      DIR, under callgrind

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind not found: scripts/bootstrap.sh installs it" >&2
  exit 1
fi
_row=$(awk -v kind="$kind" '$1 == kind { print; found = 1 } END { exit !found }' "$limits") || {
  echo "no limit for '$kind' in $limits" >&2
  exit 1
}
# shellcheck disable=SC2086
set -- $_row
type=$2 input=$3 limit=$4 command=${5:-text}
case $command in
  text) command="text" ;;
  extract) command="extract --jobs 1 --no-progress" ;;
  *) echo "unknown command '$command' in the row of '$kind' in $limits" >&2; exit 1 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

count() {
  _dir=$1
  shift
  # shellcheck disable=SC2086
  (cd "$_dir" && valgrind --tool=callgrind --callgrind-out-file="$work/out" \
     "$vstext" $command "$@" > "$work/text" 2> "$work/log") || {
    cat "$work/log" >&2
    exit 1
  }
  awk '/^totals:/ { print $2 }' "$work/out"
}
