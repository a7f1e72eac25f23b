# Bash completion for vstext: its commands, each command's options, the
# values of --type (the file types the filter lists), files and folders.
#
# The commands and options are read from the help of the vstext being
# completed, so they are always that program's own; the types come from
# "vstext types", with the --library the command line names, if any.
# Needs bash 4; bash-completion loads it from
# share/bash-completion/completions/vstext.

# The commands, one a line: the lines under "Commands:" in the help.
_vstext_commands()
{
    local line listing=""
    "$1" --help 2>/dev/null | while IFS= read -r line; do
        [[ $line == Commands: ]] && { listing=1; continue; }
        [[ -n $listing && $line =~ ^\ \ ([a-z]+)\  ]] && printf '%s\n' "${BASH_REMATCH[1]}"
        [[ -n $listing && -z $line ]] && break
    done
}

# The options of a command (of vstext itself when it is empty), one a line
# with the kind of value each takes (the help's name for it: FILE, DIR,
# PATH, TYPE, N...; nothing for a flag): "-t TYPE", "--type TYPE", "--follow".
_vstext_options()
{
    local line name
    "$1" ${2:+"$2"} --help 2>/dev/null | while IFS= read -r line; do
        [[ $line =~ ^\ \ (-[^ ]+)(\ ([A-Z][A-Z0-9_]*))? ]] || continue
        for name in ${BASH_REMATCH[1]//,/ }; do
            printf '%s %s\n' "$name" "${BASH_REMATCH[3]}"
        done
    done
}

# The type names (or, when the word begins with a digit, the ids) of the
# filter, with "auto", quoted for the command line.
_vstext_types()
{
    local vstext=$1 cur=$2 library=$3 line id rest name candidate
    local -a names=(auto) ids=()
    while IFS= read -r line; do
        [[ $line =~ ^\ *([0-9]+)\ \ (.*)$ ]] || continue
        id=${BASH_REMATCH[1]} rest=${BASH_REMATCH[2]}
        name=${rest%%  *}
        ids+=("$id") names+=("$name")
    done < <("$vstext" types ${library:+--library "$library"} 2>/dev/null)
    [[ $cur == [0-9]* ]] && names=("${ids[@]}")
    for name in "${names[@]}"; do
        printf -v candidate '%q' "$name"
        # --type takes a name in any case.
        [[ ${candidate,,} == "${cur,,}"* ]] && COMPREPLY+=("$candidate")
    done
}

_vstext()
{
    local vstext=${1/#\~/$HOME} cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]} command="" library="" i word
    COMPREPLY=()
    # --option=value: bash splits it at the "=", which may be the word.
    if [[ $cur == = ]]; then
        cur="" prev=${COMP_WORDS[COMP_CWORD-1]}
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $command && $word != -* ]]; then
            command=$word
        elif [[ $word == --library ]]; then
            library=${COMP_WORDS[i+1]}
            [[ $library == = ]] && library=${COMP_WORDS[i+2]}
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_vstext_options "$vstext" "" | cut -d' ' -f1)" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$(_vstext_commands "$vstext")" -- "$cur")
        fi
        return
    fi
    if [[ $command == help ]]; then
        [[ $COMP_CWORD -eq 2 ]] && mapfile -t COMPREPLY < <(compgen -W "$(_vstext_commands "$vstext")" -- "$cur")
        return
    fi

    local -A kind=()
    local name value
    while read -r name value; do
        kind[$name]=$value
    done < <(_vstext_options "$vstext" "$command")
    [[ ${#kind[@]} -eq 0 ]] && return  # not a command of this vstext

    if [[ $prev == -* && -n ${kind[$prev]} ]]; then
        case ${kind[$prev]} in
            TYPE) _vstext_types "$vstext" "$cur" "$library" ;;
            FILE | PATH) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
            DIR) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
            # Numbers, sizes, character set names: nothing to offer.
        esac
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${!kind[*]}" -- "$cur")
        return
    fi
    [[ $command == types ]] && return
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _vstext vstext
