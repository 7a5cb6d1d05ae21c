# bash completion for wirelisk-cli: its commands and options, and the fields of a set with their
# named values, which the program itself lists ("wirelisk-cli set fields [FIELD]").

# The words the program knows as the names of a set's fields, or the named values of one field.
_wirelisk_cli_fields()
{
    "$_wirelisk_cli_program" set fields "$@" 2>/dev/null
}

_wirelisk_cli()
{
    # Words split at blanks only: "port1.commType=Tcp" stays one word here, whatever bash's own
    # word breaks make of it.
    local line=${COMP_LINE:0:COMP_POINT}
    local -a words
    read -r -a words <<< "$line"
    local cur=""
    if [[ -n $line && ! $line =~ [[:space:]]$ ]]; then
        cur=${words[${#words[@]}-1]}
        unset 'words[${#words[@]}-1]'
    fi
    local n=${#words[@]}
    local _wirelisk_cli_program=${words[0]/#\~/$HOME}
    local -a candidates=()
    COMPREPLY=()

    if (( n <= 1 )); then
        mapfile -t candidates < <(compgen -W "run test set log capture packets errors --help --version" -- "$cur")
    else
        local command=${words[1]} prev=${words[n-1]}
        local valued="" flags="" files="" folders="" extension="" fields=0 first=2
        case $command in
            run)
                valued="--duration --records --save-log --send --send-after --data-file --data-hex --autosave --com --json"
                flags="--csv --fail-on-connection-errors --trust"
                files="--save-log --data-file --json" folders="--autosave" extension="wk[xt]" fields=1 ;;
            test)
                valued="--junit --json --com" flags="--tap --trust" files="--junit --json" extension="wkt" ;;
            set)
                first=3 extension="wk[xt]" fields=1 ;;
            log)
                valued="--csv --text --set" flags="--print" files="--csv --text --set" extension="wkl" ;;
            capture)
                valued="--address --duration --count --wkp --pcap --autosave --filters --filter-mode"
                flags="--print --csv" files="--wkp --pcap --filters" folders="--autosave" ;;
            packets)
                valued="--csv --text --wkp --pcap --range --filters --filter-mode"
                flags="--print --only-shown" files="--csv --text --wkp --pcap --filters" extension="@(wkp|pcap|pcapng)" ;;
            *)
                return 0 ;;
        esac

        if [[ $command == set && $n == 2 ]]; then
            mapfile -t candidates < <(compgen -W "new show edit convert" -- "$cur")
        elif [[ " $valued " == *" $prev "* ]]; then
            if [[ " $files " == *" $prev "* ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t candidates < <(compgen -f -- "$cur")
            elif [[ " $folders " == *" $prev "* ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t candidates < <(compgen -d -- "$cur")
            elif [[ $prev == --filter-mode ]]; then
                mapfile -t candidates < <(compgen -W "0 1 2" -- "$cur")
            fi
        elif [[ $cur == -* ]]; then
            mapfile -t candidates < <(compgen -W "$valued $flags" -- "$cur")
        else
            # The first word that is no option nor an option's value is the file; fields follow.
            local positional=0 i
            for (( i = first; i < n; i++ )); do
                if [[ " $valued " == *" ${words[i]} "* ]]; then
                    (( i++ ))
                elif [[ ${words[i]} != -* ]]; then
                    (( positional++ ))
                fi
            done
            # "set convert FROM TO" takes two files and no fields.
            if [[ $command == set && ${words[2]} == convert ]]; then
                (( positional < 2 )) && positional=0 || positional=-1
            fi
            if (( positional == 0 )) && [[ $command != capture ]]; then
                compopt -o filenames 2>/dev/null
                local glob="!*.$extension"
                [[ -z $extension ]] && glob=""
                mapfile -t candidates < <(shopt -s extglob; compgen -f -X "$glob" -- "$cur"; compgen -d -- "$cur" | sort -u)
            elif (( fields && positional > 0 )) && [[ ! ($command == set && ${words[2]} == show) ]]; then
                if [[ $cur == *=* ]]; then
                    local name=${cur%%=*} value
                    while IFS= read -r value; do
                        [[ $name=$value == "$cur"* ]] && candidates+=("$name=$value")
                    done < <(_wirelisk_cli_fields "$name")
                else
                    mapfile -t candidates < <(compgen -S = -W "$(_wirelisk_cli_fields)" -- "$cur")
                    compopt -o nospace 2>/dev/null
                fi
            fi
        fi
    fi

    # Bash replaces only its own current word, which ends at the last of its word breaks ('=' or
    # ':'): hand it the part of each candidate from there on.
    local theirs=${COMP_WORDS[COMP_CWORD]}
    local before=""
    if [[ -n $cur && $cur == *"$theirs" ]]; then
        before=${cur%"$theirs"}
    fi
    local candidate
    for candidate in "${candidates[@]}"; do
        COMPREPLY+=("${candidate#"$before"}")
    done
    return 0
}

complete -F _wirelisk_cli wirelisk-cli
