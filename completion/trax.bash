# bash completion for trax                                   -*- shell-script -*-
#
# The first argument, drive, path and pattern, completes to a drive: the
# letters TRAX_DRIVES maps (C: and Z: without it), as 'C:\ in single quotes
# when nothing is typed yet; after an opening quote the quote stays open
# (C:\ and C:\*.* are offered, so readline inserts C:\ and no closing
# quote).  Every later argument completes to a switch; /d: completes to the
# mapped drive letters.
#
# DOS arguments hold '\' and ':', and ':' is in COMP_WORDBREAKS, so bash
# splits C:\ or /t: into several words.  The current word is therefore read
# from COMP_LINE, up to the cursor, with the shell's own quoting; the reply
# then replaces only the part bash counts as the current word.  Nothing here
# needs the bash-completion package.

# The drive letters of the drive map, one a line.
_trax_drives()
{
    local map=${TRAX_DRIVES-} entry letter
    if [[ -z $map ]]; then
        printf '%s\n' C Z
        return
    fi
    local IFS=';'
    for entry in $map; do
        letter=${entry%%=*}
        if [[ $letter == [A-Za-z] && $entry == *=* ]]; then
            printf '%s\n' "${letter^^}"
        fi
    done
}

# Reads the command line up to the cursor as the shell would: sets
# _trax_argc to the number of words before the current one, _trax_raw to
# the current word as typed, _trax_value to it with the quoting taken off,
# and _trax_quote to the quote it is still open in (empty when none).
_trax_read_line()
{
    local line=${COMP_LINE:0:COMP_POINT} c quote='' raw='' value='' i
    _trax_argc=0
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -z $quote && ( $c == ' ' || $c == $'\t' ) ]]; then
            if [[ -n $raw ]]; then
                ((_trax_argc++))
            fi
            raw='' value=''
            continue
        fi
        raw+=$c
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=''; else value+=$c; fi
        elif [[ $c == '\' ]] && ((i + 1 < ${#line})); then
            local next=${line:i+1:1}
            if [[ -z $quote || $next == [\\\"\$\`] ]]; then
                value+=$next
            else
                value+=$c$next
            fi
            raw+=$next
            ((i++))
        elif [[ $c == '\' ]]; then
            value+=$c
        elif [[ $c == "\"" ]]; then
            if [[ -n $quote ]]; then quote=''; else quote=$c; fi
        elif [[ $c == "'" && -z $quote ]]; then
            quote=$c
        else
            value+=$c
        fi
    done
    _trax_raw=$raw
    _trax_value=$value
    _trax_quote=$quote
}

# A value as the shell must see it: in the quote that is open, or with a
# backslash before every character the shell would take for its own.
_trax_quoted()
{
    local text=$1 out='' c i
    case $_trax_quote in
        "'") printf '%s' "'$text" ;;
        '"') printf '%s' "\"${text//\\/\\\\}" ;;
        *)
            for ((i = 0; i < ${#text}; i++)); do
                c=${text:i:1}
                case $c in
                    [\\\ \'\"\*\?\[\]\!\<\>\|\&\;\(\)\$\`]) out+="\\$c" ;;
                    *) out+=$c ;;
                esac
            done
            printf '%s' "$out"
            ;;
    esac
}

_trax()
{
    local _trax_argc _trax_raw _trax_value _trax_quote
    _trax_read_line
    # The text readline replaces: bash gives it as $2; it is the end of the
    # word as typed, after the last ':' or opening quote.
    local text
    if (($# >= 2)); then
        text=$2
    else
        text=${COMP_WORDS[COMP_CWORD]-}
        [[ $text == *[!:=]* ]] || text=''
    fi
    local -a candidates=()
    local typed=$_trax_value lead='' d

    local split='^([A-Za-z]:)\\ (/[^ ]*)$'
    if ((_trax_argc == 1)) && [[ -z $_trax_quote && $_trax_raw =~ $split ]]; then
        # "C:\ /t": the backslash took the blank.  The reply doubles it, so
        # that C:\ and the switch become two words.
        lead="${BASH_REMATCH[1]}\\\\ "
        typed=${BASH_REMATCH[2]}
        _trax_argc=2
    fi

    local path=0
    if ((_trax_argc == 1)); then
        if [[ $typed == /* ]]; then
            candidates=('/?')
        else
            path=1
            while read -r d; do
                candidates+=("$d:\\")
                # Inside an open quote a lone match would make readline
                # close the quote after the backslash, and the rest of the
                # path would land outside it.  A second match, the drive's
                # every file, leaves their common start, C:\, in the quote.
                [[ -n $_trax_quote ]] && candidates+=("$d:\\*.*")
            done < <(_trax_drives)
        fi
    elif [[ ${typed,,} == /d:* ]]; then
        local letters=''
        while read -r d; do
            letters+=$d
        done < <(_trax_drives)
        candidates=("/d:$letters" '/d:?')
    else
        candidates=(/l /m /f: /a /status /a: /t: /e: /d: /c: /list: /k:
                    /tree /disk /i /g /p: /lpt1 /lpt2 /lpt3 /lptx /sys)
    fi

    # What stands before the text readline replaces stays as it is typed.
    local prefix=${_trax_raw:0:${#_trax_raw}-${#text}}
    local c raw
    COMPREPLY=()
    for c in "${candidates[@]}"; do
        [[ ${c,,} == "${typed,,}"* ]] || continue
        # A switch whose value is to come has nothing more to add.
        [[ ${c,,} == "${typed,,}" && $c == *: ]] && continue
        if [[ -n $prefix && $c != "$typed"* ]]; then
            c=$typed${c:${#typed}}
        fi
        if [[ -n $lead ]]; then
            raw=$lead$c
        elif ((path)) && [[ -z $prefix && -z $_trax_quote ]]; then
            raw="'$c" # the rest of the path goes on inside the quote
        else
            raw=$(_trax_quoted "$c")
        fi
        [[ $raw == "$prefix"* ]] || continue
        COMPREPLY+=("${raw:${#prefix}}")
    done

    # A switch that takes a value, and a drive, go on without a blank.
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *[:\\] ]]; then
        compopt -o nospace 2>/dev/null
    fi
    return 0
}

complete -F _trax trax
