# bash completion for parvix-cli: options, their values, and units after a value.
_parvix_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local options='--to --from --si --iec --round --decimals --grouping --padding --format
        --field --delimiter --header --zero-terminated -z --invalid --unit-separator --help --version'
    case $prev in
        --from)
            COMPREPLY=($(compgen -W "$(parvix-cli --list-units 2>/dev/null)" -- "$cur"))
            return ;;
        --to)
            # A list: complete the unit after the last comma.
            local head=${cur%,*} tail=${cur##*,}
            [[ $cur == *,* ]] && head="$head," || head=
            COMPREPLY=($(compgen -P "$head" -W "auto $(parvix-cli --list-units 2>/dev/null)" -- "$tail"))
            compopt -o nospace 2>/dev/null
            return ;;
        --round) COMPREPLY=($(compgen -W 'floor ceil nearest exact' -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W 'plain json trace' -- "$cur")); return ;;
        --invalid) COMPREPLY=($(compgen -W 'abort fail warn ignore' -- "$cur")); return ;;
        --decimals|--padding|--field|--delimiter|--unit-separator) return ;;
    esac
    if [[ $cur == -* && $cur != -[0-9]* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ " ${COMP_WORDS[*]} " == *" --from "* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    elif [[ $prev == *[0-9] ]]; then
        COMPREPLY=($(compgen -W "$(parvix-cli --list-units 2>/dev/null)" -- "$cur"))
    fi
}
complete -F _parvix_cli parvix-cli
