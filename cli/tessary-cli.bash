# Bash completion for tessary-cli: its commands, each command's options, the
# values --format takes, and file names where a file or folder is expected.
#
# The Debian package installs it where bash-completion finds it by itself. From
# the tarball, load it in ~/.bashrc:
#   source ~/Tessary/tessary-cli-completion.bash
# (the folder the tarball was unpacked in); it completes ./tessary-cli too.

_tessary_cli_options()
{
    local common="--library --help"
    case $1 in
    "") echo "--library --help --version" ;;
    list) echo "$common --json --jsonl" ;;
    show) echo "$common --json --expect" ;;
    search) echo "$common --number --description --text --json --jsonl" ;;
    add) echo "$common --number --description --file" ;;
    change) echo "$common --number --description --file --expect" ;;
    edit | delete) echo "$common --expect" ;;
    export) echo "$common --format" ;;
    import) echo "$common --format --dry-run --renumber --replace" ;;
    backup) echo "$common --into --keep" ;;
    check | create) echo "$common" ;;
    esac
}

_tessary_cli_files()
{
    compopt -o filenames 2>/dev/null
    if [ "$1" = folders ]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

_tessary_cli()
{
    local commands="list show search add change edit delete export import backup check create help"
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' i=0 command=''
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --option=value: bash splits the word at "=", and completes what follows it.
    [ "$cur" = "=" ] && return
    [ "$prev" = "=" ] && ((COMP_CWORD > 1)) && prev=${COMP_WORDS[COMP_CWORD - 2]}
    # The command is the first word that is neither an option nor the library's name.
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -l | --library)
            [ "${COMP_WORDS[i + 1]}" = "=" ] && ((i++))
            ((i++))
            ;;
        -* | =) ;;
        *)
            command=${COMP_WORDS[i]}
            break
            ;;
        esac
    done

    case $prev in
    -l | --library | --file)
        _tessary_cli_files
        return
        ;;
    --into)
        _tessary_cli_files folders
        return
        ;;
    --format)
        case $command in
        export) mapfile -t COMPREPLY < <(compgen -W "json folder" -- "$cur") ;;
        import) mapfile -t COMPREPLY < <(compgen -W "json folder files" -- "$cur") ;;
        esac
        return
        ;;
    --expect | --number | --description | --text | --keep)
        return # a value of the user's own
        ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tessary_cli_options "$command")" -- "$cur")
        return
    fi
    case $command in
    "") mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;
    help)
        # Only the one word after help.
        [ "${COMP_WORDS[COMP_CWORD - 1]}" = help ] &&
            mapfile -t COMPREPLY < <(compgen -W "${commands% help}" -- "$cur")
        ;;
    export | import | backup) _tessary_cli_files ;;
    esac
}

complete -F _tessary_cli tessary-cli
